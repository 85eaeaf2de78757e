#pragma once

#include <JuceHeader.h>

#include "base/Prompts.h"
#include "encoding/ConversionSettings.h"

/** The address of the media library's download page, before translation. */
extern const char* const itunesDownloadAddress;

/** The notice that the media library is missing, through the given prompt handler (the one in use unless another is
    given): a question icon, the title "Itunes not
    found", a link to the download page above a line of text, and one "ok" button (Return). Every text, the address
    too, goes through the translation. Returns once the notice is closed. */
void showITunesNotFound (const TextTranslator& translate, Prompts& prompts = Prompts::get());

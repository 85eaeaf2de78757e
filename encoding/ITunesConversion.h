#pragma once

#include <JuceHeader.h>

#include "base/Prompts.h"
#include "base/WorkProgress.h"
#include "encoding/ConversionSettings.h"

/** One whole conversion through the media library, on the calling thread (a worker's): switch to the encoder of
    the settings' output format, convert source into destination, give the result its final name (destination then
    holds it; a decode's result keeps its plain name where it was converted, unless an encoding folder is set), put
    the previous encoder back and, for every output but WAV, add the file to the library with the album data and the
    covers. The thread's automation initialisation is raised and lowered here. A source that is not a regular file
    fails at once (the media library would wait forever on a FIFO).

    While the library converts, a stop request stops it: the previous encoder is put back, no error box is shown any
    more, and the result is false (a file already moved to destination is removed). */
bool runITunesConversion (const juce::String& source, juce::String& destination, const ConversionSettings& settings,
                          WorkProgress& progress);

/** True when the media library can be used; otherwise shows the "not found" notice (once, before a run of
    conversions) through the given prompt handler and gives false. */
bool checkMediaLibraryInstalled (const TextTranslator& translate, Prompts& prompts = Prompts::get());

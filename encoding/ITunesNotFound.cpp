#include "ITunesNotFound.h"
#include "base/Prompts.h"

const char* const itunesDownloadAddress = "https://www.apple.com/itunes/download/";

void showITunesNotFound (const TextTranslator& translate, Prompts& prompts)
{
    prompts.showMessageWithLink (Prompts::Icon::question, translate ("Itunes not found"),
                                 translate ("Itunes is not installed - Please get Itunes"),
                                 translate ("Itunes Download page"), juce::URL (translate (itunesDownloadAddress)),
                                 translate ("ok"));
}

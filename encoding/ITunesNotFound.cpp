#include "ITunesNotFound.h"
#include "app/AppModel.h"
#include "base/Prompts.h"

const char* const itunesDownloadAddress = "https://www.apple.com/itunes/download/";

void showITunesNotFound (const AppModel& model)
{
    Prompts::get().showMessageWithLink (Prompts::Icon::question, model.translate ("Itunes not found"),
                                        model.translate ("Itunes is not installed - Please get Itunes"),
                                        model.translate ("Itunes Download page"),
                                        juce::URL (model.translate (itunesDownloadAddress)), model.translate ("ok"));
}

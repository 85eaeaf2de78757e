#include "ItunesNotFound.h"
#include "app/AppModel.h"
#include "app/Prompts.h"

const char* const ItunesNotFoundWindow::downloadAddress = "https://www.apple.com/itunes/download/";

namespace
{
    const char* const noticeTitle = "Itunes not found";
    const char* const noticeText = "Itunes is not installed - Please get Itunes";
}

ItunesNotFoundWindow::ItunesNotFoundWindow (const AppModel& model)
    : juce::AlertWindow (model.translate (noticeTitle), {}, juce::MessageBoxIconType::QuestionIcon),
      link (model.translate ("Itunes Download page"), juce::URL (model.translate (downloadAddress)))
{
    link.setSize (200, 24);
    addCustomComponent (&link);
    addTextBlock (model.translate (noticeText));
    addButton (model.translate ("ok"), 1, juce::KeyPress (juce::KeyPress::returnKey));
}

void showItunesNotFound (const AppModel& model)
{
    if (dynamic_cast<JucePrompts*> (&Prompts::get()) == nullptr)
    {
        Prompts::get().showMessage (Prompts::Icon::question, model.translate (noticeTitle),
                                    model.translate (noticeText), model.translate ("ok"));
        return;
    }

    ItunesNotFoundWindow window (model);
    window.runModalLoop();
}

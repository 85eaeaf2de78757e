#include "encoding/ITunesBridge.h"

#include "app/AppModel.h"
#include "app/Prompts.h"

void ITunesBridge::Ref::reset (ItObject* newObject)
{
    if (object != nullptr && api != nullptr)
        api->release (object);
    object = newObject;
}

ITunesBridge::ITunesBridge() : api (getAutomation()) { status = -1; lastResult = IT_REGDB_E_CLASSNOTREG; }
ITunesBridge::~ITunesBridge() = default;
int ITunesBridge::selectEncoder (int) { return -1; }
int ITunesBridge::convertFile (const juce::String&, const juce::String&) { return -1; }
int ITunesBridge::restoreEncoder() { return -1; }
int ITunesBridge::addFileAndTag (const juce::String&, AppModel*) { return -1; }
juce::String ITunesBridge::moveConvertedTrack (const juce::String&, AppModel*) { return {}; }
bool ITunesBridge::initialiseThread() { return false; }
void ITunesBridge::uninitialiseThread() {}
const ItAutomationApi* ITunesBridge::getAutomation() { return nullptr; }
void ITunesBridge::setAutomationForTesting (const ItAutomationApi*) {}
void ITunesBridge::setLibraryFileForTesting (const juce::File&) {}
juce::File ITunesBridge::getDefaultLibraryFile() { return AppModel::getProgramFolder().getChildFile ("itunes_automation.so"); }

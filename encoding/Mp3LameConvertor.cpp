#include "Mp3LameConvertor.h"
#include "Mp3LameConvertorCore.h"

bool Mp3LameConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath,
                                const ConversionSettings& settings, WorkRunner& runner, juce::String* resultPath)
{
    if (resultPath != nullptr)
        *resultPath = destinationPath;

    Mp3LameConvertorCore core (juce::File (sourcePath), juce::File (destinationPath), settings.lame);

    if (! core.prepare())
        return false;

    const WorkWindow window { settings.translate (convertorRowFor (OutputFormat::lameMp3).title) };
    return runner.run (window, [&core] (WorkProgress& progress) { return core.run (progress); });
}

#include "wizard/EffectsCache.h"

EffectsCache::~EffectsCache()
{
    drop();
}

bool EffectsCache::holds (int r, const TrackEffects& e, const juce::String& trackPath) const
{
    return source.existsAsFile() && file.existsAsFile() && r == row && e == effects && trackPath == sourcePath
           && source.getFullPathName() == sourcePath && source.getSize() == sourceSize
           && source.getLastModificationTime() == sourceTime;
}

void EffectsCache::drop()
{
    if (file.existsAsFile())
        file.deleteFile();

    file = juce::File();
    source = juce::File();
    row = -1;
    effects = {};
    sourcePath = {};
    sourceSize = -1;
    sourceTime = {};
}

void EffectsCache::remember (int r, const TrackEffects& e, const juce::String& path, juce::int64 size, juce::Time time)
{
    row = r;
    effects = e;
    sourcePath = path;
    sourceSize = size;
    sourceTime = time;
}

#include "ui/widgets/CoverImageLoader.h"

CoverImageLoader::CoverImageLoader()
    : CoverImageLoader (
        [] (const juce::File& file, int maxWidth, int maxHeight, const CoverImage::StopCheck& shouldStop)
        { return CoverImage::load (file, maxWidth, maxHeight, shouldStop); })
{
}

CoverImageLoader::CoverImageLoader (Reader r) : reader (std::move (r)) {}

CoverImageLoader::~CoverImageLoader()
{
    // The reading in progress sees that it is no longer the latest at its next row.
    ++latestRequest;
    pool.removeAllJobs (true, -1);
}

void CoverImageLoader::load (const juce::File& file, int maxWidth, int maxHeight,
                             std::function<void (const juce::Image&)> onLoaded)
{
    const int request = ++latestRequest;
    loading = true;

    pool.addJob (
        [this, request, file, maxWidth, maxHeight, onLoaded = std::move (onLoaded),
         loader = juce::WeakReference<CoverImageLoader> (this)]
        {
            // The loader outlives this job (its destructor waits for it), so its members may be read here.
            const auto superseded = [this, request] { return latestRequest.load() != request; };
            if (superseded())
                return;

            auto image = reader (file, maxWidth, maxHeight, superseded);
            if (superseded())
                return;

            juce::MessageManager::callAsync (
                [loader, request, image = std::move (image), onLoaded]
                {
                    if (loader == nullptr || loader->latestRequest.load() != request)
                        return;

                    loader->loading = false;
                    onLoaded (image);
                });
        });
}

void CoverImageLoader::cancel()
{
    ++latestRequest;
    loading = false;
}

#include "LameEncoder.h"

#include <sys/stat.h>

namespace
{
    struct LoadedLibrary
    {
        juce::DynamicLibrary library;
        LameEncoder::EntryPoints entryPoints;
        bool loaded = false;
    };

    LoadedLibrary& loadedLibrary()
    {
        // Built on first use and shared by all the functions below.
        static LoadedLibrary state;
        return state;
    }

    template <typename Function>
    bool lookUp (juce::DynamicLibrary& library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function> (library.getFunction (name));
        return function != nullptr;
    }
}

namespace LameEncoder
{
    bool isUsableLibraryPath (const juce::String& path)
    {
        struct stat info;
        // A path starting with a slash keeps the system loader from searching its own directories.
        // stat follows links, so a link to a regular file passes, while a directory or a FIFO does
        // not.
        return path.startsWithChar ('/') && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    bool load (const juce::File& libraryFile)
    {
        auto& state = loadedLibrary();

        if (state.loaded)
            return true;

        const auto path = libraryFile.getFullPathName();

        if (! isUsableLibraryPath (path) || ! state.library.open (path))
            return false;

        auto& functions = state.entryPoints;
        // The chain stops at the first missing name; the pointers already filled are then cleared
        // by release().
        const bool complete = lookUp (state.library, "beInitStream", functions.initStream)
                              && lookUp (state.library, "beEncodeChunk", functions.encodeChunk)
                              && lookUp (state.library, "beDeinitStream", functions.deinitStream)
                              && lookUp (state.library, "beCloseStream", functions.closeStream)
                              && lookUp (state.library, "beWriteInfoTag", functions.writeInfoTag);

        if (! complete)
        {
            release();
            return false;
        }

        // Set last, so get() cannot hand out a partly filled table.
        state.loaded = true;
        return true;
    }

    const EntryPoints* get()
    {
        auto& state = loadedLibrary();
        return state.loaded ? &state.entryPoints : nullptr;
    }

    void release()
    {
        auto& state = loadedLibrary();
        state.library.close();
        state.entryPoints = {};
        state.loaded = false;
    }

    bool isLoaded()
    {
        return loadedLibrary().loaded;
    }
}

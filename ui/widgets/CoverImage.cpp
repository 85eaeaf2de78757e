#include "ui/widgets/CoverImage.h"
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>

namespace
{
    /** No cover file of a sane image size comes near this. */
    constexpr juce::int64 maxFileBytes = 256 * 1024 * 1024;

    // The product is formed in 64 bits, so large header values do not wrap round to a small
    // number. The limit is on the area: 16384 x 4096 passes, 8193 x 8192 does not.
    bool isSaneSize (juce::int64 width, juce::int64 height)
    {
        return width > 0 && height > 0 && width * height <= CoverImage::maxPixels;
    }

    bool startsWith (const juce::MemoryBlock& data, std::initializer_list<unsigned char> signature)
    {
        // Without this check, the comparison would read past the end of a file shorter than the
        // signature.
        if (data.getSize() < signature.size())
            return false;

        return std::equal (signature.begin(), signature.end(), static_cast<const unsigned char*> (data.getData()));
    }

    /** The size of an image of width x height within the limit: reduced keeping its shape, never enlarged. */
    juce::Rectangle<int> fittedSize (int width, int height, int maxWidth, int maxHeight)
    {
        if (maxWidth <= 0 || maxHeight <= 0 || (width <= maxWidth && height <= maxHeight))
            return { width, height };

        const double scale = std::min ((double) maxWidth / width, (double) maxHeight / height);
        return { std::max (1, juce::roundToInt (width * scale)), std::max (1, juce::roundToInt (height * scale)) };
    }

    bool stopped (const CoverImage::StopCheck& shouldStop)
    {
        return shouldStop != nullptr && shouldStop();
    }

    /** The image shrunk to width x height, each new pixel the average of the source pixels it covers, byte by
        byte in the image's own pixel format (premultiplied ARGB averages correctly as it is). */
    juce::Image shrunk (const juce::Image& source, int width, int height, const CoverImage::StopCheck& shouldStop)
    {
        const int sourceWidth = source.getWidth(), sourceHeight = source.getHeight();
        if (width >= sourceWidth && height >= sourceHeight)
            return source;

        juce::Image result (source.getFormat(), width, height, false);
        const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
        const int bytes = in.pixelStride;
        jassert (out.pixelStride == bytes && width <= sourceWidth && height <= sourceHeight);

        // Column x of the result covers the source columns from firstColumn[x] up to firstColumn[x + 1].
        std::vector<int> firstColumn ((size_t) width + 1), columnOf ((size_t) sourceWidth);
        for (int x = 0; x <= width; ++x)
            firstColumn[(size_t) x] = (int) ((juce::int64) x * sourceWidth / width);
        for (int x = 0; x < width; ++x)
            for (int sx = firstColumn[(size_t) x]; sx < firstColumn[(size_t) x + 1]; ++sx)
                columnOf[(size_t) sx] = x;

        std::vector<juce::uint32> sums ((size_t) width * (size_t) bytes);

        for (int y = 0; y < height; ++y)
        {
            const int firstRow = (int) ((juce::int64) y * sourceHeight / height);
            const int endRow = std::max (firstRow + 1, (int) ((juce::int64) (y + 1) * sourceHeight / height));
            std::fill (sums.begin(), sums.end(), 0u);

            for (int sy = firstRow; sy < endRow; ++sy)
            {
                const auto* p = in.getLinePointer (sy);
                for (int sx = 0; sx < sourceWidth; ++sx, p += bytes)
                    for (int b = 0; b < bytes; ++b)
                        sums[(size_t) (columnOf[(size_t) sx] * bytes + b)] += p[b];
            }

            auto* q = out.getLinePointer (y);
            for (int x = 0; x < width; ++x, q += out.pixelStride)
            {
                const auto count = (juce::uint32) (
                    (endRow - firstRow) * std::max (1, firstColumn[(size_t) x + 1] - firstColumn[(size_t) x]));
                for (int b = 0; b < bytes; ++b)
                    q[b] = (juce::uint8) ((sums[(size_t) (x * bytes + b)] + count / 2) / count);
            }

            if (stopped (shouldStop))
                return {};
        }

        return result;
    }

    //==============================================================================
    juce::Image readPng (const juce::MemoryBlock& data, const CoverImage::StopCheck& shouldStop)
    {
        // libpng's simplified reader keeps its error jumps inside the library and reports failure by its result.
        png_image png {};
        png.version = PNG_IMAGE_VERSION;

        if (! png_image_begin_read_from_memory (&png, data.getData(), data.getSize()))
            return {};

        if (! isSaneSize (png.width, png.height))
        {
            png_image_free (&png);
            return {};
        }

        png.format = PNG_FORMAT_RGBA;
        std::vector<png_byte> pixels (PNG_IMAGE_SIZE (png));

        if (! png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr))
        {
            png_image_free (&png);
            return {};
        }

        juce::Image image (juce::Image::ARGB, (int) png.width, (int) png.height, false);
        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        const auto* p = pixels.data();

        for (int y = 0; y < bitmap.height; ++y)
        {
            // Written straight into the image's premultiplied pixels: a large cover has tens of millions.
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (bitmap.getLinePointer (y));
            for (int x = 0; x < bitmap.width; ++x, p += 4)
            {
                pixel[x].setARGB (p[3], p[0], p[1], p[2]);
                pixel[x].premultiply();
            }

            if (stopped (shouldStop))
                return {};
        }

        return image;
    }

    //==============================================================================
    struct JpegErrors
    {
        jpeg_error_mgr manager; // first, so that libjpeg's pointer to it is a pointer to this
        std::jmp_buf jump;
    };

    // Replaces libjpeg's default handler, which ends the whole process. An error exit must not
    // return to libjpeg, hence the jump.
    void jumpOnJpegError (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
    }

    void ignoreJpegMessage (j_common_ptr) {}
    void ignoreJpegWarning (j_common_ptr, int) {}

    /** Writes one decoded row; a function of its own so that no object with a destructor lives in the frame that
        libjpeg's error jump returns to. */
    void copyJpegRow (juce::Image& image, int y, const JSAMPLE* row)
    {
        // Covers row y alone, so the row index within it is 0.
        juce::Image::BitmapData bitmap (image, 0, y, image.getWidth(), 1, juce::Image::BitmapData::writeOnly);

        for (int x = 0; x < bitmap.width; ++x, row += 3)
            bitmap.setPixelColour (x, 0,
                                   juce::Colour ((juce::uint8) row[0], (juce::uint8) row[1], (juce::uint8) row[2]));
    }

    /** The largest of libjpeg's reductions (1/8, 1/4, 1/2) whose decoded image still covers the size it is to be
        shrunk to; 1 when none does. */
    unsigned int jpegReduction (juce::int64 width, juce::int64 height, const juce::Rectangle<int>& target)
    {
        for (unsigned int denominator : { 8u, 4u, 2u })
            if ((width + denominator - 1) / denominator >= target.getWidth()
                && (height + denominator - 1) / denominator >= target.getHeight())
                return denominator;
        return 1;
    }

    /** Decodes into the caller's image, reduced by libjpeg as far as still covers target, the size that the full
        image takes within maxWidth x maxHeight; false after any decoding error or a stop. Data cut short decodes
        as far as it goes, as libjpeg does. */
    bool readJpeg (const juce::MemoryBlock& data, juce::Image& image, juce::Rectangle<int>& target, int maxWidth,
                   int maxHeight, const CoverImage::StopCheck& shouldStop)
    {
        jpeg_decompress_struct info;
        JpegErrors errors;
        info.err = jpeg_std_error (&errors.manager);
        errors.manager.error_exit = jumpOnJpegError;
        errors.manager.output_message = ignoreJpegMessage;
        errors.manager.emit_message = ignoreJpegWarning;

        if (setjmp (errors.jump) != 0)
        {
            jpeg_destroy_decompress (&info);
            return false;
        }

        jpeg_create_decompress (&info);
        jpeg_mem_src (&info, static_cast<const unsigned char*> (data.getData()), (unsigned long) data.getSize());
        jpeg_read_header (&info, TRUE);

        if (! isSaneSize (info.image_width, info.image_height))
        {
            jpeg_destroy_decompress (&info);
            return false;
        }

        info.out_color_space = JCS_RGB;
        target = fittedSize ((int) info.image_width, (int) info.image_height, maxWidth, maxHeight);
        info.scale_num = 1;
        info.scale_denom = jpegReduction (info.image_width, info.image_height, target);
        jpeg_start_decompress (&info);
        image = juce::Image (juce::Image::RGB, (int) info.output_width, (int) info.output_height, false);
        JSAMPARRAY row = (*info.mem->alloc_sarray) (reinterpret_cast<j_common_ptr> (&info), JPOOL_IMAGE,
                                                    info.output_width * (JDIMENSION) info.output_components, 1);

        while (info.output_scanline < info.output_height)
        {
            const int y = (int) info.output_scanline;
            if (jpeg_read_scanlines (&info, row, 1) != 1)
                break;
            copyJpegRow (image, y, row[0]);

            if (stopped (shouldStop))
            {
                jpeg_destroy_decompress (&info);
                return false;
            }
        }

        jpeg_finish_decompress (&info);
        jpeg_destroy_decompress (&info);
        return true;
    }
}

//==============================================================================
bool CoverImage::isRegularFile (const juce::File& file)
{
    struct stat info;
    // stat() looks at the file without opening it, so a pipe cannot block here; a symbolic link
    // counts as what it points to.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::Image CoverImage::load (const juce::File& file, int maxWidth, int maxHeight, const StopCheck& shouldStop)
{
    if (! isRegularFile (file))
        return {};

    juce::MemoryBlock data;
    if (file.getSize() > maxFileBytes || ! file.loadFileAsData (data))
        return {};

    juce::Image image;
    juce::Rectangle<int> target;

    if (startsWith (data, { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' }))
    {
        image = readPng (data, shouldStop);
        target = fittedSize (image.getWidth(), image.getHeight(), maxWidth, maxHeight);
    }
    else if (startsWith (data, { 0xff, 0xd8, 0xff })
             && ! readJpeg (data, image, target, maxWidth, maxHeight, shouldStop))
    {
        image = {};
    }

    // The size is the one that the full image takes, whatever size a JPEG was decoded at.
    return image.isValid() ? shrunk (image, target.getWidth(), target.getHeight(), shouldStop) : juce::Image();
}

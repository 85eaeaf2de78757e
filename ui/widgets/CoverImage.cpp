/*
 * Turns a cover file into an image in guarded steps: load() checks the file's kind and size, reads
 * it whole into memory and picks a decoder by the leading bytes. Both decoders read the header
 * first and check the dimensions before they allocate pixels. Failures end in an invalid image;
 * for JPEG data, libjpeg's errors come back to readJpeg() by a long jump.
 */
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

    //==============================================================================
    juce::Image readPng (const juce::MemoryBlock& data)
    {
        // libpng's simplified reader keeps its error jumps inside the library and reports failure by its result.
        png_image png {};
        // libpng checks this field, so it is set before the first call.
        png.version = PNG_IMAGE_VERSION;

        if (! png_image_begin_read_from_memory (&png, data.getData(), data.getSize()))
            return {};

        // Only the header has been read so far; a huge declared size is refused before the buffer
        // below is allocated.
        if (! isSaneSize (png.width, png.height))
        {
            png_image_free (&png);
            return {};
        }

        // Makes libpng convert every kind of PNG to four 8-bit samples per pixel. PNG_IMAGE_SIZE
        // depends on the format, so it is set first; at maxPixels the buffer takes 256 MiB.
        png.format = PNG_FORMAT_RGBA;
        std::vector<png_byte> pixels (PNG_IMAGE_SIZE (png));

        // A row stride of 0 means tightly packed rows, which lets p run from one row into the next
        // below.
        if (! png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr))
        {
            png_image_free (&png);
            return {};
        }

        juce::Image image (juce::Image::ARGB, (int) png.width, (int) png.height, false);
        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        const auto* p = pixels.data();

        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x, p += 4)
                bitmap.setPixelColour (x, y, juce::Colour (p[0], p[1], p[2], p[3]));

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

    /** Decodes into the caller's image; false after any decoding error. Data cut short decodes as far as it goes,
        as libjpeg does. */
    bool readJpeg (const juce::MemoryBlock& data, juce::Image& image)
    {
        jpeg_decompress_struct info;
        JpegErrors errors;
        info.err = jpeg_std_error (&errors.manager);
        // The handlers are replaced after jpeg_std_error(), which fills in the defaults and would
        // overwrite them.
        errors.manager.error_exit = jumpOnJpegError;
        errors.manager.output_message = ignoreJpegMessage;
        errors.manager.emit_message = ignoreJpegWarning;

        // Returns 0 when first passed; a later libjpeg error arrives here again with 1, and the
        // decoder's memory is released.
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

        // Set between reading the header, which chooses a default, and starting to decode.
        // Greyscale files then also give the three samples per pixel that copyJpegRow() steps
        // over.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress (&info);
        image = juce::Image (juce::Image::RGB, (int) info.output_width, (int) info.output_height, false);
        // The row comes from libjpeg's own pool, so destroying the decoder frees it after an error
        // jump too.
        JSAMPARRAY row = (*info.mem->alloc_sarray) (reinterpret_cast<j_common_ptr> (&info), JPOOL_IMAGE,
                                                    info.output_width * (JDIMENSION) info.output_components, 1);

        while (info.output_scanline < info.output_height)
        {
            // Taken before the read, which advances output_scanline.
            const int y = (int) info.output_scanline;
            if (jpeg_read_scanlines (&info, row, 1) != 1)
                break;
            copyJpegRow (image, y, row[0]);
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

juce::Image CoverImage::load (const juce::File& file)
{
    if (! isRegularFile (file))
        return {};

    juce::MemoryBlock data;
    if (file.getSize() > maxFileBytes || ! file.loadFileAsData (data))
        return {};

    if (startsWith (data, { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' }))
        return readPng (data);

    if (startsWith (data, { 0xff, 0xd8, 0xff }))
    {
        juce::Image image;
        // After a failure the image may be partly filled, so it is dropped and the invalid one
        // below is returned.
        if (readJpeg (data, image))
            return image;
    }

    return {};
}

#pragma once

/** The program's logo, embedded as JPEG data. */
namespace LogoData
{
    extern const unsigned char logoJpeg[];
    extern const int logoJpegSize;
}

/*
 * Connects the picture reader to the HEIF module and makes HEIC bytes in memory, so tests need no
 * stored sample files. A test that opens such bytes through picturefile calls the connecting
 * function first.
 */
#pragma once
// HEIC fixtures made in the test with libheif's own encoder.
#include "modules/heif/api/HeifModuleApi.h"
#include "platform/PictureFile.h"

#include <QByteArray>
#include <QImage>
#include <libheif/heif.h>

#include <cstring>

// Picture reading given the HEIF module, as the program's composition root
// gives it.
inline void readHeicWithTheModule()
{
    // The first callback supplies the module's functions, the second explains a failure. The
    // second only peeks at the load result and returns an empty string when there is none or when
    // the module loaded.
    picturefile::setHeifReader({[] { return heifModule.api(); }, [] {
                                    const modules::ModuleLoad *load = heifModule.peek();
                                    return load && !load->api
                                               ? load->failure.sentenceFor(QStringLiteral("Opening HEIC pictures"))
                                               : QString();
                                }});
}

// Encodes a picture as HEIC with libheif's own encoder; empty when this
// libheif has none.
inline QByteArray heicOf(const QImage &source)
{
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) return {};
    // This format's byte order, R, G, B, A, matches the interleaved plane created below, so rows
    // can be copied unchanged.
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    heif_context *ctx = heif_context_alloc();
    heif_image *image = nullptr;
    heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgba.width(), rgba.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows are copied one at a time because libheif's stride may be larger than width × 4.
    for (int y = 0; y < rgba.height(); ++y) memcpy(plane + y * stride, rgba.constScanLine(y), size_t(rgba.width()) * 4);
    heif_encoder *encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    // Lossy quality means decoded pixels come close to the source but need not equal it.
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_context_encode_image(ctx, image, encoder, nullptr, nullptr);
    heif_encoder_release(encoder);
    heif_image_release(image);
    QByteArray bytes;
    // The leading 1 is the version of the writer struct. The callback appends to the QByteArray
    // that heif_context_write passes through as its last argument.
    heif_writer writer{1, [](heif_context *, const void *data, size_t size, void *out) {
                           static_cast<QByteArray *>(out)->append(static_cast<const char *>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(ctx, &writer, &bytes);
    heif_context_free(ctx);
    return bytes;
}

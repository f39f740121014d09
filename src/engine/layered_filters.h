// Filter types 12 to 15: fixed sequences of blend primitives and colour tables.
//
// Every type has a plain, an MMX and an SSE2 kernel (FilterKernel signature);
// each kernel calls the primitive variant of its own level. The tables a type
// reads are its own, built once per process on first use and never rewritten,
// so set-up of one type never changes what another type's kernels see and
// never races with filtering on another engine object.
#ifndef LUMOCONV2_ENGINE_LAYERED_FILTERS_H
#define LUMOCONV2_ENGINE_LAYERED_FILTERS_H

#include "lumoconv2/types.h"
#include "primitives/color_table.h"

namespace lumoconv2 {

// Tint colours (bytes 0, 1, 2 = B, G, R).
constexpr uint32_t kTintSoftLightLighten = 0x552e56u;     // B 86, G 46, R 85
constexpr uint32_t kTintSoftLightExclusion = 0x553068u;   // B 104, G 48, R 85
constexpr uint32_t kTintSoftDarkenExclusion = 0xe70000u;  // B 0, G 0, R 231

// The tables of the types: settings (brightness, contrast, tint, saturation).
const ColorTable& CurveScreenTable();           // type 12: (10, 10, 0, 10)
const ColorTable& TintSoftLightBaseTable();     // type 13: (5, 20, 0, 0), base block only
const ColorTable& TintSoftLightSegmentTable();  // type 13: (0, 0, 0, 99)

// Set-up of each type: makes sure its tables exist (builds them on first call).
void SetUpCurveScreen();
void SetUpTintSoftLight();
void SetUpTintSoftDarken();
void SetUpSoftOverlayScreen();

void CurveScreenVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveScreenVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void CurveScreenVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);
void TintSoftLightVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void TintSoftLightVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void TintSoftLightVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);
void TintSoftDarkenVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void TintSoftDarkenVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void TintSoftDarkenVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);
void SoftOverlayScreenVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void SoftOverlayScreenVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void SoftOverlayScreenVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);

}  // namespace lumoconv2

#endif

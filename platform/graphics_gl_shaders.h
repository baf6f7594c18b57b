#pragma once
// The GPU form's shaders. Channels are worked as whole numbers 0-255 with the software
// compositor's roundings, so that untransformed draws give its very pixels.

// One rectangle of the target (uRect, store pixels), made from the vertex number alone.
inline constexpr const char* kGlRectVertexShader = R"(#version 330 core
uniform vec4 uRect;
uniform vec2 uTargetSize;
uniform bool uFlipY;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 p = mix(uRect.xy, uRect.zw, corner) / uTargetSize * 2.0 - 1.0;
    gl_Position = vec4(p.x, uFlipY ? -p.y : p.y, 0.0, 1.0);
}
)";

// Layer draws: triangles in target store pixels, each carrying its layer's own numbers (the same on
// every vertex of a layer), so that many layers go to the GPU in one draw.
inline constexpr const char* kGlLayerVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec3 aRowX;
layout(location = 2) in vec3 aRowY;
layout(location = 3) in ivec4 aSourceRect;
layout(location = 4) in ivec2 aOffset;
layout(location = 5) in vec4 aColor;
layout(location = 6) in ivec4 aFixedRow;
layout(location = 7) in ivec4 aFixedBase;
uniform vec2 uTargetSize;
uniform vec2 uTargetOrigin;
uniform sampler2D uSource;
noperspective out vec2 vTexCoord;   // an untransformed draw's texture point (texel centres)
flat out vec3 vRowX;
flat out vec3 vRowY;
flat out ivec4 vSourceRect;
flat out ivec2 vOffset;
flat out vec4 vColor;
flat out ivec4 vFixedRow;
flat out ivec4 vFixedBase;
void main() {
    vRowX = aRowX;
    vRowY = aRowY;
    vSourceRect = aSourceRect;
    vOffset = aOffset;
    vColor = aColor;
    vFixedRow = aFixedRow;
    vFixedBase = aFixedBase;
    vTexCoord = (aPosition - uTargetOrigin + vec2(aOffset + aSourceRect.xy)) / vec2(textureSize(uSource, 0));
    gl_Position = vec4(aPosition / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A layer: source (image or solid colour), brightness, cover, mask screen and blend parameter,
// shaped for the blend mode (the blend equation does the rest). The parts a draw needs are chosen
// by the defines put before it (a software rasteriser runs every branch, taken or not).
inline constexpr const char* kGlLayerFragmentShader = R"(
uniform sampler2D uSource;
uniform sampler2D uCover;
uniform sampler2D uMask;
noperspective in vec2 vTexCoord;
flat in ivec4 vSourceRect;    // the entry's rectangle in its store
flat in vec3 vRowX;           // target pixel centre -> image point
flat in vec3 vRowY;
flat in ivec2 vOffset;        // untransformed: image pixel = target pixel + offset
flat in vec4 vColor;          // the solid colour or the brightness, then the blend parameter
flat in ivec4 vFixedRow;      // the 16.16 matrix of a turned draw: m00, m01, m10, m11
flat in ivec4 vFixedBase;     // the 16.16 image point (x, y) of the pixel centre (z, w)
uniform vec2 uTargetOrigin;   // the target entry's top left in its store
uniform ivec2 uCoverOrigin;   // target pixel of the cover's (0, 0)
uniform sampler2D uWipe;
uniform ivec4 uWipeRect;      // the wipe image's rectangle in its store
uniform ivec2 uWipeLevel;     // the border, the range
layout(location = 0, index = 0) out vec4 outColor;
#if SHAPE == 2
// A second colour for the blend unit: only the multiplying shape needs it.
layout(location = 0, index = 1) out vec4 outFactor;
#endif

// Channels are whole numbers 0-255 held in floats. a x b / 255 is never half way between two
// whole numbers (255 is odd), and float's error is far below that gap, so rounding it gives the
// software form's exact result.
vec4 Mul255(vec4 v, float f) { return floor(v * f * (1.0 / 255.0) + 0.5); }

vec4 Texel(ivec2 p) {
    ivec2 size = vSourceRect.zw;
#if REPEAT
    p = ((p % size) + size) % size;
#elif TRANSFORMED
    if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return vec4(0.0);
#endif
    vec4 v = floor(texelFetch(uSource, vSourceRect.xy + p, 0) * 255.0 + 0.5);
#if NO_ALPHA
    v.a = 255.0;
#elif OPAQUE_DRAW
    if (v.a != 255.0) {
        uint a = uint(v.a);
        if (a == 0u) return vec4(0.0, 0.0, 0.0, 255.0);
        v = vec4(vec3(min((uvec3(v.rgb) * 255u + a / 2u) / a, uvec3(255u))), 255.0);
    }
#endif
    return v;
}

#if TRANSFORMED && !REPEAT
// The image point of a target pixel centre in 16.16 fixed point, as pixman finds it: the base
// pixel's point (rounded once, on the CPU) plus whole-pixel steps of the fixed matrix. Unsigned
// arithmetic wraps, so pixels far from the image may wrap but those near it come out exact.
ivec2 FixedPoint(vec2 pixel) {
    uvec2 d = uvec2(ivec2(floor(pixel)) - vFixedBase.zw);
    uvec4 m = uvec4(vFixedRow);
    return ivec2(uvec2(vFixedBase.xy) + d.x * m.xz + d.y * m.yw);
}
#endif

vec4 Sample(vec2 pixel) {
#if !TRANSFORMED
    return Texel(ivec2(floor(pixel)) + vOffset);
#elif FILTERED
    // The whole texture with a clear border: the sampler's own filter, far cheaper than four
    // fetches, within a step of the software form's weights.
    vec3 h = vec3(pixel, 1.0);
    return floor(texture(uSource, vec2(dot(vRowX, h), dot(vRowY, h)) / vec2(vSourceRect.zw)) * 255.0 + 0.5);
#else
#if REPEAT
    // A tiled turn: the matrix is folded to one copy, so float is near enough.
    vec3 h = vec3(pixel, 1.0);
    vec2 u = vec2(dot(vRowX, h), dot(vRowY, h));
#if !SMOOTH
    // A centre on a texel border takes the texel before it, as pixman does.
    return Texel(ivec2(floor(u - 1.0 / 65536.0)));
#endif
    vec2 base = u - 0.5;
    ivec2 c = ivec2(floor(base));
    // The software form weighs neighbours in 1/128 steps.
    vec2 w = floor((base - floor(base)) * 128.0) / 128.0;
#else
    ivec2 f = FixedPoint(pixel);
#if !SMOOTH
    // A centre on a texel border takes the texel before it, as pixman does.
    return Texel((f - 1) >> 16);
#endif
    ivec2 base = f - 0x8000;
    ivec2 c = base >> 16;
    // The software form weighs neighbours in 1/128 steps.
    vec2 w = vec2((base >> 9) & 127) / 128.0;
#endif
    // pixman's sum in 1/65536 steps, truncated: whole numbers below 2^24, exact in float.
    vec2 d = w * 256.0, e = 256.0 - d;
    vec4 sum = Texel(c) * (e.x * e.y) + Texel(c + ivec2(1, 0)) * (d.x * e.y) + Texel(c + ivec2(0, 1)) * (e.x * d.y) +
               Texel(c + ivec2(1, 1)) * (d.x * d.y);
    return floor(sum * (1.0 / 65536.0));
#endif
}

void main() {
#if !SOLID && !TRANSFORMED && !REPEAT && !OPAQUE_DRAW && !BRIGHT && !COVER && !WIPE && !MASK && SHAPE == 0
    // A plain draw: the texel at the centre, times the parameter. The blend unit rounds the
    // product to the same whole number (v x p / 255 is never half way), at a fraction of the cost.
#if PARAM
    outColor = texture(uSource, vTexCoord) * (vColor.a / 255.0);
#else
    outColor = texture(uSource, vTexCoord);
#endif
    return;
#endif
    vec2 pixel = gl_FragCoord.xy - uTargetOrigin;
#if SOLID
    vec4 v = vec4(vColor.rgb, 255.0);
#else
    vec4 v = Sample(pixel);
#if BRIGHT
    v.rgb = floor(v.rgb * vColor.rgb * (1.0 / 255.0) + 0.5);
#endif
#endif
#if PARAM && PARAM_FIRST
    v = Mul255(v, vColor.a);
#endif
#if COVER
    v = Mul255(v, floor(texelFetch(uCover, ivec2(floor(pixel)) - uCoverOrigin, 0).r * 255.0 + 0.5));
#endif
#if WIPE
    {
        // The wipe image stretched over the image by whole-number steps; its stored (premultiplied)
        // colour's level against the border gives the cover.
        uvec2 at = uvec2(ivec2(floor(pixel)) + vOffset) * uvec2(uWipeRect.zw) / uvec2(vSourceRect.zw);
        uvec3 c = uvec3(floor(texelFetch(uWipe, uWipeRect.xy + ivec2(at), 0).rgb * 255.0 + 0.5));
        int level = int((c.r * 77u + c.g * 150u + c.b * 29u) >> 8);
        int n = level + uWipeLevel.y - uWipeLevel.x;
        v = Mul255(v, n <= 0 ? 0.0 : float(min(n * 255 / uWipeLevel.y, 255)));
    }
#endif
#if MASK
    {
        // Outside the mask screen drawing is blocked, as where its value is 1.
        ivec2 m = ivec2(floor(pixel));
        ivec2 size = textureSize(uMask, 0);
        if (m.x < 0 || m.y < 0 || m.x >= size.x || m.y >= size.y || texelFetch(uMask, m, 0).r < 0.5) v = vec4(0.0);
    }
#endif
#if PARAM && !PARAM_FIRST
    v = Mul255(v, vColor.a);
#endif
#if SHAPE == 1
    v.rgb = v.a - min(v.rgb, vec3(v.a));
#endif
    outColor = v * (1.0 / 255.0);
#if SHAPE == 2
    outFactor = vec4(min(v.rgb + (255.0 - v.a), vec3(255.0)), 255.0) * (1.0 / 255.0);
#endif
}
)";

// The back screen into the window.
inline constexpr const char* kGlPresentFragmentShader = R"(#version 330 core
uniform sampler2D uSource;
uniform vec4 uPlace;   // window rectangle x, y (from the top), width, height
uniform vec2 uWindowSize;
out vec4 outColor;
void main() {
    vec2 fromTop = vec2(gl_FragCoord.x, uWindowSize.y - gl_FragCoord.y);
    vec2 uv = (fromTop - uPlace.xy) / uPlace.zw;
    outColor = vec4(texture(uSource, uv).rgb, 1.0);
}
)";

// In-place filters, one pass into a scratch texture at (0, 0), the kind chosen by the FILTER put
// before it: 0 a table on the straight colours (invert, levels), 1 hue/saturation/brightness, 2 a
// half of the Gaussian blur with the software form's whole-number weights (sums below 2^24, so
// float holds them exactly).
inline constexpr const char* kGlFilterFragmentShader = R"(
uniform sampler2D uSource;
uniform ivec4 uSourceRect;
uniform bool uSourceNoAlpha;
uniform bool uDown;           // the blur's second half
uniform uint uTable[256];
uniform bool uAbsoluteHue;
uniform float uHue;
uniform float uSaturation;
uniform float uBrightness;
uniform float uWeights[17];
uniform int uRadius;
out vec4 outColor;

uvec4 Stored(ivec2 p) {
    p = clamp(p, ivec2(0), uSourceRect.zw - 1);
    return uvec4(texelFetch(uSource, uSourceRect.xy + p, 0) * 255.0 + 0.5);
}
uvec4 Straight(uvec4 v) {
    if (uSourceNoAlpha) return uvec4(v.rgb, 255u);
    if (v.a == 255u || v.a == 0u) return v.a == 0u ? uvec4(0u) : v;
    return uvec4(min((v.rgb * 255u + v.a / 2u) / v.a, uvec3(255u)), v.a);
}
uvec4 Premultiplied(uvec4 v) {
    if (uSourceNoAlpha || v.a == 255u) return uvec4(v.rgb, 255u);
    if (v.a == 0u) return uvec4(0u);
    uvec3 t = v.rgb * v.a + 127u;
    return uvec4((t + (t >> 8)) >> 8, v.a);
}

float HueToRgb(float p, float q, float t) {
    t = t < 0.0 ? t + 1.0 : t;
    t = t > 1.0 ? t - 1.0 : t;
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}
uvec3 Hsb(uvec3 c) {
    vec3 rgb = vec3(c) / 255.0;
    float mx = max(rgb.r, max(rgb.g, rgb.b)), mn = min(rgb.r, min(rgb.g, rgb.b));
    float l = (mx + mn) / 2.0, h = 0.0, s = 0.0;
    if (mx != mn) {
        float d = mx - mn;
        s = d / (l > 0.5 ? 2.0 - mx - mn : mx + mn);
        if (mx == rgb.r) h = (rgb.g - rgb.b) / d + (rgb.g < rgb.b ? 6.0 : 0.0);
        else if (mx == rgb.g) h = (rgb.b - rgb.r) / d + 2.0;
        else h = (rgb.r - rgb.g) / d + 4.0;
        h *= 60.0;
    }
    h = uAbsoluteHue ? uHue : h + uHue;
    h = mod(h, 360.0);
    s = clamp(s * (1.0 + uSaturation), 0.0, 1.0);
    l = uBrightness < 0.0 ? l * (1.0 + uBrightness) : l + (1.0 - l) * uBrightness;
    vec3 o = vec3(l);
    if (s > 0.0) {
        float q = l < 0.5 ? l * (1.0 + s) : l + s - l * s, p = 2.0 * l - q, t = h / 360.0;
        o = vec3(HueToRgb(p, q, t + 1.0 / 3.0), HueToRgb(p, q, t), HueToRgb(p, q, t - 1.0 / 3.0));
    }
    vec3 x = clamp(o * 255.0, 0.0, 255.0);
    return uvec3(floor(x + 0.5));
}

void main() {
    ivec2 p = ivec2(floor(gl_FragCoord.xy));
    uvec4 v;
#if FILTER == 0
    uvec4 s = Straight(Stored(p));
    v = Premultiplied(uvec4(uTable[s.r], uTable[s.g], uTable[s.b], s.a));
#elif FILTER == 1
    v = Stored(p);
    if (uSourceNoAlpha) v.a = 255u;
    if (v.a != 0u) {
        uvec4 s = Straight(v);
        v = Premultiplied(uvec4(Hsb(s.rgb), s.a));
    }
#else
    ivec2 step = uDown ? ivec2(0, 1) : ivec2(1, 0);
    vec4 sum = 32768.0 + uWeights[0] * vec4(Stored(p));
    for (int t = 1; t <= uRadius; ++t) sum += uWeights[t] * (vec4(Stored(p - t * step)) + vec4(Stored(p + t * step)));
    v = uvec4(floor(sum * (1.0 / 65536.0)));
    if (uSourceNoAlpha && uDown) v.a = 255u;
#endif
    outColor = vec4(v) / 255.0;
}
)";

// Blur of a sprite: (2n + 1)^2 taps spread evenly over blurRadius pixels each way, where n is
// sampleNum (at most 8), weighted by a tent so the result has no box edges. With a radius or
// sample number of 0 the texture is drawn as it is. With a direction, only the 2n + 1 taps along
// it: the tent is the product of one along x and one along y, and so is bilinear filtering, so
// a pass along x into a texture and a pass along y from it give the same blur in 2(2n + 1) taps.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;

uniform sampler2D u_texture;
uniform vec2 resolution;
uniform float blurRadius;
uniform float sampleNum;
uniform vec2 direction;

const int MAX_SAMPLES = 8;

vec4 blur(vec2 p) {
    float n = min(floor(sampleNum), float(MAX_SAMPLES));
    if (blurRadius <= 0.0 || n < 1.0) return texture2D(u_texture, p);
    vec2 stepUv = (blurRadius / n) / resolution;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    if (direction != vec2(0.0)) {
        for (int i = 0; i <= 2 * MAX_SAMPLES; ++i) {
            float t = float(i) - n;
            if (t > n) break;
            float w = n + 1.0 - abs(t);
            sum += texture2D(u_texture, p + direction * t * stepUv) * w;
            total += w;
        }
        return sum / total;
    }
    // The loops stop at n instead of skipping the taps beyond it: a software rasteriser runs a
    // skipped tap's fetch anyway, masked, so the fixed bound cost (2 * 8 + 1)^2 taps a pixel.
    for (int ix = 0; ix <= 2 * MAX_SAMPLES; ++ix) {
        float x = float(ix) - n;
        if (x > n) break;
        for (int iy = 0; iy <= 2 * MAX_SAMPLES; ++iy) {
            float y = float(iy) - n;
            if (y > n) break;
            float w = (n + 1.0 - abs(x)) * (n + 1.0 - abs(y));
            sum += texture2D(u_texture, p + vec2(x, y) * stepUv) * w;
            total += w;
        }
    }
    return sum / total;
}

void main() {
    gl_FragColor = blur(v_texCoord) * v_color;
}

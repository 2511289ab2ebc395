// Blur of a sprite: (2n + 1)^2 taps spread evenly over blurRadius pixels each way, where n is
// sampleNum (at most 8), weighted by a tent so the result has no box edges. With a radius or
// sample number of 0 the texture is drawn as it is.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;

uniform sampler2D u_texture;
uniform vec2 resolution;
uniform float blurRadius;
uniform float sampleNum;

const int MAX_SAMPLES = 8;

vec4 blur(vec2 p) {
    float n = min(floor(sampleNum), float(MAX_SAMPLES));
    if (blurRadius <= 0.0 || n < 1.0) return texture2D(u_texture, p);
    vec2 stepUv = (blurRadius / n) / resolution;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int ix = -MAX_SAMPLES; ix <= MAX_SAMPLES; ++ix) {
        float x = float(ix);
        if (abs(x) > n) continue;
        for (int iy = -MAX_SAMPLES; iy <= MAX_SAMPLES; ++iy) {
            float y = float(iy);
            if (abs(y) > n) continue;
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

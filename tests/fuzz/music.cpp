// libFuzzer harness: music data handed to the audio decoders (tracker modules
// through libopenmpt, other formats through libsndfile), with a short stretch
// played at the engine's rate and at a rate that makes the decoder resample.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/AudioDecoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const int rate : {48000, 44100}) {
        const auto decoder = platform::OpenDecoderFromMemory(data, size, rate);
        if (!decoder) return 0;
        std::vector<float> out(2 * 2048);
        for (int i = 0; i < 4; ++i) {
            if (decoder->Read(out.data(), 2048) < 2048) break;
        }
    }
    return 0;
}

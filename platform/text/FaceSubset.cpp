/*
 * Reads a face from a file with HarfBuzz, either to list the code points its character map covers
 * or to cut it down to given characters and return the cut face's bytes. The Face helper owns the
 * blob and the face for the length of one call and releases both on every return path, so each
 * call reads the file anew.
 */
#include "platform/text/FaceSubset.hpp"

#include <hb-subset.h>
#include <hb.h>

namespace platform {

namespace {

// The face of the file, read once per call; HarfBuzz gives an empty face for
// an unreadable file.
struct Face {
    hb_blob_t* blob;
    hb_face_t* face;
    // The blob comes first because the face is made from it; the destructor releases them in the
    // opposite order.
    Face(const std::filesystem::path& file, int index)
        : blob(hb_blob_create_from_file(file.string().c_str())),
          face(hb_face_create(blob, static_cast<unsigned>(index))) {}
    ~Face() {
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
};

}  // namespace

std::vector<char32_t> FaceCharacters(const std::filesystem::path& file, int index) {
    const Face face(file, index);
    hb_set_t* set = hb_set_create();
    hb_face_collect_unicodes(face.face, set);
    std::vector<char32_t> characters;
    // hb_set_next starts from HB_SET_VALUE_INVALID and walks the members in ascending order, which
    // gives the list its order.
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(set, &c);) characters.push_back(static_cast<char32_t>(c));
    hb_set_destroy(set);
    return characters;
}

bool SubsetFace(const std::filesystem::path& file, int index, std::span<const char32_t> characters,
                const SubsetOptions& options, std::vector<std::uint8_t>& out, std::string& error) {
    const Face face(file, index);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input == nullptr) {
        error = "the subsetter cannot start";
        return false;
    }
    unsigned flags = HB_SUBSET_FLAGS_DEFAULT;
    if (options.withoutHinting) flags |= HB_SUBSET_FLAGS_NO_HINTING;
    if (options.keepGlyphNumbers) flags |= HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_PASSTHROUGH_UNRECOGNIZED;
    hb_subset_input_set_flags(input, flags);
    // The subsetter drops the kerning table by default, GPOS holding the same; FreeType reads only it.
    if (options.keepGlyphNumbers)
        hb_set_del(hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG), HB_TAG('k', 'e', 'r', 'n'));
    hb_set_t* unicodes = hb_subset_input_unicode_set(input);
    for (const char32_t c : characters) hb_set_add(unicodes, static_cast<hb_codepoint_t>(c));
    // The input is destroyed straight after the cut, whether it succeeded or not; the source face
    // is released by Face's destructor.
    hb_face_t* subset = hb_subset_or_fail(face.face, input);
    hb_subset_input_destroy(input);
    if (subset == nullptr) {
        error = "cannot cut " + file.string() + " (face " + std::to_string(index) + ")";
        return false;
    }
    // `data` points into the blob, so the bytes are copied into `out` before the blob and the
    // subset face are released.
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    out.assign(reinterpret_cast<const std::uint8_t*>(data), reinterpret_cast<const std::uint8_t*>(data) + length);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    return true;
}

}  // namespace platform

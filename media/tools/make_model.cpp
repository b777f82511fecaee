// make_model <output folder> <media folder>
//
// Makes gx.v3d, the show's point model, from the description
// <media folder>/sources/gx-model.txt (letters drawn as grids of points; the
// description explains its own format). The model is a lattice of points one unit
// apart, extruded in depth and centred on the origin.
//
// Record written: line 1 "cnt: N", then N lines "pnt: x,y,z,tag", CR LF line ends;
// every line starts with a five-character prefix that readers skip. The tag is the
// number of the letter a point belongs to (0 for the first letter).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A letter's grid rows, top row first; Width is the longest row, so a shorter row simply has no
// points past its end and the next letter still starts after the full width.
struct Letter {
    std::string name;
    std::vector<std::string> rows;
    int Width() const {
        std::size_t w = 0;
        for (const std::string& r : rows) w = std::max(w, r.size());
        return static_cast<int>(w);
    }
};

// A depth of 0 gives a single layer of points, and a spacing of 1 leaves one empty column between
// letters.
struct Description {
    int depth = 0;
    int spacing = 1;
    std::vector<Letter> letters;
};

// Strips the CR of CR LF files along with blanks; an all-blank line becomes empty.
std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool Fail(const fs::path& file, int line, const std::string& message) {
    std::cerr << file.string() << ":" << line << ": " << message << "\n";
    return false;
}

bool ReadNumber(const std::string& text, int& value) {
    std::istringstream in(text);
    in >> value;
    // The peek check rejects trailing text, so "5x" fails, and empty text fails because nothing is
    // extracted.
    return in && in.peek() == std::char_traits<char>::eof() && value >= 0 && value <= 100;
}

bool ReadDescription(const fs::path& file, Description& d) {
    std::ifstream in(file);
    if (!in) return Fail(file, 0, "cannot read the model description");
    std::string raw;
    int line = 0;
    // Points into d.letters while a grid is being read; it stays valid because "letter" is only
    // handled while no grid is open, so nothing is pushed onto the vector meanwhile.
    Letter* open = nullptr;
    while (std::getline(in, raw)) {
        ++line;
        const std::string text = Trim(raw);
        if (open != nullptr) {
            if (text == "end") {
                if (open->rows.empty()) return Fail(file, line, "letter " + open->name + " has no rows");
                open = nullptr;
            } else if (text.empty() || text[0] == '#') {
                // A grid row can't be blank, because a blank line here ends the parse with this
                // error.
                return Fail(file, line, "a letter's grid ends with \"end\", not with an empty or comment line");
            } else {
                open->rows.push_back(text);
            }
            continue;
        }
        if (text.empty() || text[0] == '#') continue;
        const std::size_t space = text.find(' ');
        const std::string key = text.substr(0, space);
        // A bare keyword leaves rest empty, so "letter" alone makes a letter with an empty name,
        // and "depth" alone fails in ReadNumber.
        const std::string rest = space == std::string::npos ? std::string{} : Trim(text.substr(space));
        if (key == "depth") {
            if (!ReadNumber(rest, d.depth)) return Fail(file, line, "depth takes a whole number 0 .. 100");
        } else if (key == "spacing") {
            if (!ReadNumber(rest, d.spacing)) return Fail(file, line, "spacing takes a whole number 0 .. 100");
        } else if (key == "letter") {
            d.letters.push_back(Letter{rest, {}});
            open = &d.letters.back();
        } else {
            return Fail(file, line, "unknown keyword \"" + key + "\"");
        }
    }
    if (open != nullptr) return Fail(file, line, "letter " + open->name + " has no \"end\"");
    if (d.letters.empty()) return Fail(file, line, "no letters");
    for (const Letter& l : d.letters) {
        // BuildPoints reads every letter's rows up to the first letter's height, so equal heights
        // must be guaranteed here.
        if (l.rows.size() != d.letters.front().rows.size()) {
            return Fail(file, line, "letter " + l.name + " differs in height from letter " + d.letters.front().name);
        }
    }
    return true;
}

struct Point {
    int x, y, z, tag;
};

std::vector<Point> BuildPoints(const Description& d, int& width, int& height) {
    // Starting at -spacing drops the gap after the last letter: widths 5 and 4 with spacing 1 give
    // -1 + 6 + 5 = 10.
    width = -d.spacing;
    for (const Letter& l : d.letters) width += l.Width() + d.spacing;
    height = static_cast<int>(d.letters.front().rows.size());
    // With an even extent the model sits half a unit off centre, on whole numbers.
    const int cx = (width - 1) / 2;
    // With height 7, cy is 3 and y runs from -3 to 3; row 0 of the grid gets the most negative y.
    const int cy = (height - 1) / 2;
    const int cz = d.depth / 2;

    std::vector<Point> points;
    // Runs depth + 1 layers, so depth 4 gives z from -2 to 2.
    for (int layer = 0; layer <= d.depth; ++layer) {
        int left = 0;
        for (std::size_t n = 0; n < d.letters.size(); ++n) {
            const Letter& l = d.letters[n];
            for (int row = 0; row < height; ++row) {
                const std::string& cells = l.rows[static_cast<std::size_t>(row)];
                for (int col = 0; col < static_cast<int>(cells.size()); ++col) {
                    // Only 'o' makes a point; any other character is an empty cell.
                    if (cells[static_cast<std::size_t>(col)] != 'o') continue;
                    points.push_back({left + col - cx, row - cy, layer - cz, static_cast<int>(n)});
                }
            }
            left += l.Width() + d.spacing;
        }
    }
    return points;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_model <output folder> <media folder>\n";
        return 2;
    }
    const fs::path outFolder = argv[1];
    const fs::path source = fs::path(argv[2]) / "sources" / "gx-model.txt";

    Description d;
    if (!ReadDescription(source, d)) return 1;
    int width = 0, height = 0;
    const std::vector<Point> points = BuildPoints(d, width, height);

    std::ostringstream record;
    record << "cnt: " << points.size() << "\r\n";
    for (const Point& p : points) record << "pnt: " << p.x << ',' << p.y << ',' << p.z << ',' << p.tag << "\r\n";

    std::error_code ec;
    // A failure here is not checked directly; it shows up as the failed write below.
    fs::create_directories(outFolder, ec);
    const fs::path out = outFolder / "gx.v3d";
    // Binary mode keeps the "\r\n" line ends exactly as written.
    std::ofstream file(out, std::ios::binary);
    file << record.str();
    file.close();
    if (!file) {
        std::cerr << "cannot write " << out.string() << "\n";
        return 1;
    }
    std::cout << "gx.v3d: " << points.size() << " points, " << width << " x " << height << " x " << d.depth + 1
              << " units\n";
    return 0;
}

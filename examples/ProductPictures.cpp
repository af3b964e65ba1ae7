// product_pictures DATABASE [LIBRARY_FOLDER]: draws a small picture for every
// product of the sample sales database and stores it in the product's picture
// column, then reads each one back and checks its size. It shows a write
// cursor walked row by row, GraphicToBlob and Modify (which sends only the
// changed column), and BlobToGraphic.
//
// An application usually ships the Embedded SQL library beside its program;
// here LIBRARY_FOLDER names the folder that holds it (a build's lib/).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "AsaSQL.h"
#include "AsaSession.h"
#include "Graphics.h"

namespace {

constexpr int Side = 48;

// A picture of its own for each product: rings in a colour from the key.
void Draw(TBitmap& bitmap, int key) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(Side, Side);
  const uint8_t r = static_cast<uint8_t>(60 + key * 47 % 180);
  const uint8_t g = static_cast<uint8_t>(60 + key * 89 % 180);
  const uint8_t b = static_cast<uint8_t>(60 + key * 131 % 180);
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x) {
      const int dx = x - Side / 2, dy = y - Side / 2;
      const bool ring = (dx * dx + dy * dy) / 40 % 2 == 0;
      bitmap.SetPixel(x, y, ring ? RGBColor(r, g, b) : RGBColor(250, 248, 240));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: product_pictures DATABASE [LIBRARY_FOLDER]\n");
    return 2;
  }
  try {
    TAsaSession session(nullptr);
    if (argc == 3) session.SetLibraryPath(argv[2]);
    session.SetServerType(stServer);
    // The driver connects from the library's folder, so the file is named in
    // full.
    session.SetLoginDatabase(std::filesystem::absolute(argv[1]).string());
    session.SetLoginUser("DBA");
    session.SetLoginPassword("sql");
    session.SetAutoCommit(true);  // every Modify is committed
    session.SetWantExceptions(true);
    session.SetConnected(true);

    TAsaSQL products(nullptr);
    products.SetSession(&session);
    products.SetWantExceptions(true);
    products.SetUniDirectional(false);
    int stored = 0;
    for (bool row = products.OpenWrite("select id, name, picture from products order by id", {Null()}); row;
         row = products.Next()) {
      TPicture picture;
      Draw(*picture.Bitmap(), products.GetFieldValue("id").AsInteger());
      products.GraphicToBlob("picture", &picture, gtBitmap);
      products.Modify();
      ++stored;
    }
    products.Close();

    // Back from the server: every picture reads as the bitmap that was drawn.
    for (bool row = products.OpenRead("select id, name, picture from products order by id", {Null()}); row;
         row = products.Next()) {
      TPicture picture;
      products.BlobToGraphic("picture", &picture, gtBitmap);
      std::printf("product %d (%s): a %dx%d picture\n", products.GetFieldValue("id").AsInteger(),
                  products.GetFieldValue("name").AsString().c_str(), picture.Width(), picture.Height());
      if (picture.Width() != Side || picture.Height() != Side) {
        std::fprintf(stderr, "product_pictures: the picture did not come back as drawn\n");
        return 1;
      }
    }
    products.Close();
    session.SetConnected(false);
    std::printf("stored %d pictures\n", stored);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "product_pictures: %s\n", e.what());
    return 1;
  }
}

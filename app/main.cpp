// kvrplayer: the player's program.
#include "app/CKvrPlayerApp.h"
#include "platform/FreedMemory.h"

namespace {

CKvrPlayerApp theApp;

}  // namespace

int main(int argc, char** argv)
{
    // A review runs for hours, opening recordings and exporting again and again.
    KeepLargeBlocksApart();
    return theApp.InitInstance(argc, argv);
}

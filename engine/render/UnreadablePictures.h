#pragma once

#include <string>

namespace engine {

// A picture the game asks for that cannot be read (missing, cut short,
// damaged) is a broken install, as an unreadable scene file is: the screen
// would lack it for good. The texture cache tells the listener, if any, once
// for each picture it gives up on, after the picture reader has logged the
// cause; whoever runs the game decides what that means (the program stops
// the run), while tools and tests that load hostile pictures on purpose set
// none.
//
// The listener is called on the thread that read the picture: the main
// thread or the texture loader's.
using UnreadablePictureListener = void (*)(const std::string& file, const std::string& why);

// Null: nobody listens. Set before pictures are read.
void setUnreadablePictureListener(UnreadablePictureListener listener);
void reportUnreadablePicture(const std::string& file, const std::string& why);

}  // namespace engine

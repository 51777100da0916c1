// What the viewer keeps between views, apart from its functions (viewer.h), so that the program
// object can hold it without seeing the viewer.
#pragma once

#include "tvn/viewer/file_view.h"

namespace tvn {

// What a view leaves for the next one.
struct ViewerState {
  ViewMode mode = ViewMode::kText;
  ViewFilter filter = ViewFilter::kOff;
};

}  // namespace tvn

// The program entry: start-up, menu loop, end of run. Returns the exit status.
#pragma once

namespace griv {

int GRIV();

}  // namespace griv

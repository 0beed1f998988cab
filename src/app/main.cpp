#include "app/griv.hpp"

int main() { return griv::GRIV(); }

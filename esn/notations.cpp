#include "esn/notations.hpp"

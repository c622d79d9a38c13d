#pragma once
#include "esn/layout.hpp"

// Helpers of the platform tests: the shared file and PNG helpers.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testfiles.h"
#include "testpng.h"

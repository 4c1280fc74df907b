#pragma once
// greetd's wire codec in one include: errors, request and response JSON, and the frame.

#include "greetd/codec_error.hpp"
#include "greetd/frame.hpp"
#include "greetd/request_json.hpp"
#include "greetd/response_json.hpp"

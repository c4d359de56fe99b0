// PiPType: what the picture-in-picture window shows.
#pragma once

namespace Quillscope {

enum class PiPType {
    watch, // the current date and time as text
    timer, // minutes and seconds since the timer's start
    photo, // a still photo
};

} // namespace Quillscope

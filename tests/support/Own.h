// Hands a view made in a test to its owner as the typed ownership the kit takes
// (Group::Insert, Desktop::InsertWindow), while the test keeps the plain pointer
// to look at the view afterwards.
#pragma once

#include <memory>

template <class T>
std::unique_ptr<T> Own(T* view)
{
    return std::unique_ptr<T>(view);
}

#pragma once

// Where a type keeps the one instance its shared() hands out: a slot per holder type (T *,
// std::shared_ptr<T>, std::unique_ptr<T>, …), empty until first use or until a test puts its
// own instance in. Main thread only.
template <class Holder> Holder &sharedSlot()
{
    static Holder holder{};
    return holder;
}

// The slot, filled by make() when it is empty.
template <class Holder, class Make> Holder &sharedSlot(Make make)
{
    Holder &holder = sharedSlot<Holder>();
    if (!holder)
        holder = make();
    return holder;
}

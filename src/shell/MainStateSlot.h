#pragma once

#include "shell/MainViewModel.h"

#include <QPointer>

// A screen's state object that lives beside the application state: the one the program made
// at start-up and handed in, or else one made on first use as a child of the current
// application state (tests replace that state, and the object follows it).
template <class T> class MainStateSlot {
public:
    T &get()
    {
        MainViewModel &main = MainViewModel::shared();
        if (!m_instance || m_instance->mainViewModel() != &main)
            m_instance = new T(&main, &main);
        return *m_instance;
    }
    void set(T *instance) { m_instance = instance; }

private:
    QPointer<T> m_instance;
};

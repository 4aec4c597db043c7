#pragma once

class QThreadPool;

// The program's low-priority background queue for file work (attachment conversions,
// thumbnails): it never competes with the GUI thread or holds up other pools.
class UtilityQueue {
public:
    static QThreadPool &pool();
};

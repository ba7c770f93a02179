#include "CellularDataMonitor.h"

CellularDataMonitor& CellularDataMonitor::shared() {
    static CellularDataMonitor instance;
    return instance;
}

void CellularDataMonitor::reset() {
    m_started = false;
    m_alertEnabled = false;
}

#pragma once

#include "ShellFixture.h"

#include "DeviceProfile.h"

class RVFindJobDetailCell;
class RVFindJobDetailController;
class RVFindJobListController;
class UINavigationController;

// The client signed in on a phone, on its jobs tab, against the in-process platform server.
class JobsEndToEnd : public ShellFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Launches signed in on the device and opens the jobs tab by its route.
    void openJobsTab(const DeviceProfile& device);
    [[nodiscard]] UINavigationController* stack() const;
    [[nodiscard]] RVFindJobListController* list() const;
    [[nodiscard]] RVFindJobDetailController* detail() const;
    bool settle();
    // Taps the job's row and waits for its detail.
    void openJob(int index);
    // The form's row, scrolled into view first: the keyboard leaves little room for the form.
    [[nodiscard]] RVFindJobDetailCell* row(int index) const;
    void chooseYears(const QString& title);
    void expectReadable(const char* screen);

private:
    DeviceProfile m_before;
};

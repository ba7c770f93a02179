/*
 * Declares a variant of the earnings list that is narrowed to one member. The opener constructs
 * it, calls the three setters and then pushes it; the setters just store their values, and the
 * overrides read them as the screen is built.
 */
#pragma once

#include "AttributedString.h"
#include "RVMineEarnListController.h"

class AttributedLabel;

// The orders of one member the user brought in, under a one-line summary.
class RVPersonalOrderListController : public RVMineEarnListController {
    Q_OBJECT
public:
    explicit RVPersonalOrderListController(QObject* parent = nullptr);

    // Set before the view loads.
    void setMember_id(const QString& memberId) { m_memberId = memberId; }
    [[nodiscard]] const QString& member_id() const { return m_memberId; }
    void setDisplayName(const QString& name) { m_displayName = name; }
    void setDisplayTitle(const AttributedString& title) { m_displayTitle = title; }
    // Null until configureTable has run.
    [[nodiscard]] AttributedLabel* summaryLabel() const { return m_summaryLabel; }

protected:
    void viewDidLoad() override;
    [[nodiscard]] QVariantMap fixedParamers() const override;
    void configureTable(UITableView* tableView) override;

private:
    QString m_memberId;
    QString m_displayName;
    AttributedString m_displayTitle;
    // Belongs to the header widget through Qt's parent link, so it must not be deleted on its own.
    AttributedLabel* m_summaryLabel = nullptr;
};

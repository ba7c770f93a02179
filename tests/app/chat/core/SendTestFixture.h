#pragma once

#include "SendTestDoubles.h"
#include "WQSendMessageManager.h"

#include "RVContactItem.h"
#include "RVDatabaseManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVMessageItem.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A signed-in user chatting with the seller's customer service, a sender of its own with a
// scripted link, and a delegate that records what the chat screen would be told.
class SendTest : public ::testing::Test {
protected:
    static constexpr int kUid = 10001;
    static constexpr qint64 kPeer = 90001;

    void SetUp() override {
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        m_contact.contactId = kPeer;
        m_contact.groupId = kPeer;
        m_manager = std::make_unique<WQSendMessageManager>();
        m_manager->setTransport(m_transport);
        m_manager->addSendObserver(&m_delegate);
    }
    void TearDown() override {
        m_manager.reset();
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::sharedManager().closeCommonDB();
    }

    std::shared_ptr<RVMessageItem> text(const QString& content) {
        return RVMessageFactory::factoryAndInsertMessageWithMsgType(0, m_contact, content, {}, {}, 0, 0, 0,
                                                                    {}, false, {});
    }
    // A file message (picture 3, video 8, file 6) whose file lies in the temporary folder.
    std::shared_ptr<RVMessageItem> fileMessage(quint64 type, const QString& name,
                                               const QByteArray& bytes = "data") {
        const QString path = m_home.path() + QStringLiteral("/tmp/") + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        return RVMessageFactory::factoryAndInsertMessageWithMsgType(type, m_contact, {}, name, path,
                                                                    bytes.size(), 640, 480, {}, false, {});
    }
    // The upload line asks each file before its upload, off the window's thread.
    [[nodiscard]] bool waitForUploads(size_t count) {
        return testing_support::waitFor([&] { return m_transport->uploads.size() >= count; }) &&
               m_transport->uploads.size() == count;
    }
    [[nodiscard]] static quint64 storedStatus(const std::shared_ptr<RVMessageItem>& message) {
        const auto stored = RVMessageDBHelper::selectMessageWithGuid(message->guid);
        return stored ? stored->status : 99;
    }

    testing_support::TempHome m_home;
    RVContactItem m_contact;
    std::shared_ptr<ScriptedTransport> m_transport = std::make_shared<ScriptedTransport>();
    RecordingDelegate m_delegate;
    std::unique_ptr<WQSendMessageManager> m_manager;
};

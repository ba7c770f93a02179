# Files compiled on their own, outside their target's unity batches (cmake/Lanxu.cmake): each
# defines a file-local name (an unnamed-namespace constant, helper or stand-in class, a static) that
# another file of the same target defines too or that hides a class of the project, and in one batch
# the two would collide. A new file that collides is added here (or its local name made distinct);
# LANXU_UNITY=OFF builds without batches.
#   lanxu_unity_apart(TARGET FILE...)    FILE relative to the project root
function(lanxu_unity_apart target)
    if(NOT TARGET ${target})
        if(LANXU_FUZZ)
            return()
        endif()
        message(FATAL_ERROR "cmake/UnityExceptions.cmake names ${target}, which no longer exists: "
                            "give its files the target's new name")
    endif()
    list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

lanxu_unity_apart(app_chat_bubbles src/app/chat/bubbles/WQMessageOfVoiceCell.cpp)
lanxu_unity_apart(app_chat_bubbles_tests
    tests/app/chat/bubbles/GestureDispatchTest.cpp
    tests/app/chat/bubbles/MediaBubbleScreenshotsTest.cpp)
lanxu_unity_apart(app_chat_composer
    src/app/chat/composer/RVInputMenuCell.cpp
    src/app/chat/composer/RVInputMenuView.cpp)
lanxu_unity_apart(app_chat_composer_tests tests/app/chat/composer/ComposerPiecesTest.cpp)
lanxu_unity_apart(app_chat_contacts
    src/app/chat/contacts/RVContactSearchCell.cpp
    src/app/chat/contacts/RVSelectUsersBaseCell.cpp)
lanxu_unity_apart(app_chat_emoji src/app/chat/emoji/WQEmojiScrollFaceCell.cpp)
lanxu_unity_apart(app_chat_screen
    src/app/chat/screen/WQChatNavigationBar.cpp
    src/app/chat/screen/WQChatRecentPhotoOffer.cpp
    src/app/chat/screen/WQChatReminderBanner.cpp
    src/app/chat/screen/WQMT_BaseChatController.cpp)
lanxu_unity_apart(app_files_screens
    src/app/files/screens/RVFilePickerCell.cpp
    src/app/files/screens/RVFilePickerController.cpp
    src/app/files/screens/RVNotSupportGuideView.cpp
    src/app/files/screens/WQReceivedFilesVC.cpp)
lanxu_unity_apart(app_kit_tests tests/app/kit/codeinput/CodeInputTest.cpp)
lanxu_unity_apart(app_media_browser
    src/app/media/browser/RVImageDisplayMenuView.cpp
    src/app/media/browser/WQBrowserContainerController.cpp
    src/app/media/browser/WQVideoPreviewController.cpp)
lanxu_unity_apart(app_media_picker src/app/media/picker/RVPhotoItem.cpp)
lanxu_unity_apart(app_mine
    src/app/mine/RVBindAliController.cpp
    src/app/mine/RVChargebackReasonTypeCell.cpp
    src/app/mine/RVEditTextController.cpp
    src/app/mine/RVFeedbackController.cpp
    src/app/mine/RVSetListController.cpp)
lanxu_unity_apart(app_mine_tests tests/app/mine/MineScreensTest.cpp)
lanxu_unity_apart(app_net_centre src/app/net/centre/RVMessageReadManager.cpp)
lanxu_unity_apart(app_net_centre_tests tests/app/net/centre/MessageParserTests.cpp)
lanxu_unity_apart(app_net_link src/app/net/link/RVAppTypeCodes.cpp)
lanxu_unity_apart(app_shop_goods
    src/app/shop/goods/RVGoodsDetailBannerCell.cpp
    src/app/shop/goods/RVGoodsDetailController.cpp)
lanxu_unity_apart(app_shop_jobs
    src/app/shop/jobs/RVFindJobDetailController.cpp
    src/app/shop/jobs/RVFindJobListCell.cpp
    src/app/shop/jobs/RVJobCardContent.cpp)
lanxu_unity_apart(app_store_database
    src/app/store/database/RVAccountDBHelper.cpp
    src/app/store/database/RVChatListDBHelper.cpp
    src/app/store/database/RVEmojiDBHelper.cpp
    src/app/store/database/RVMessageDBHelper.cpp
    src/app/store/database/RVReadRecordDBHelper.cpp)
lanxu_unity_apart(app_store_database_tests
    tests/app/store/database/ChatListDBHelperTest.cpp
    tests/app/store/database/StoreRecoveryTest.cpp)
lanxu_unity_apart(app_store_models src/app/store/models/RVPinyin.cpp)
lanxu_unity_apart(e2e_http_tests tests/e2e/http/ContactSyncEndToEndTest.cpp)
lanxu_unity_apart(e2e_send_tests tests/e2e/send/SendCommandTest.cpp)
lanxu_unity_apart(platform_devices src/platform/devices/MediaCodecsModule.cpp)
lanxu_unity_apart(platform_foundation
    src/platform/foundation/AppConfig.cpp
    src/platform/foundation/DeviceProfile.cpp
    src/platform/foundation/Paths.cpp)
lanxu_unity_apart(platform_map src/platform/sdk/MapTypes.cpp)
lanxu_unity_apart(platform_sdk src/platform/sdk/MessagingAppApi.cpp)
lanxu_unity_apart(platform_uikit
    src/platform/uikit/lists/TableSwipeController.cpp
    src/platform/uikit/lists/UITableView.cpp)
lanxu_unity_apart(platform_uikit_lists_tests tests/platform/uikit/lists/CachedTextLabelTest.cpp)
lanxu_unity_apart(server_domains
    server/domains/AccountJson.cpp
    server/domains/MessageCommands.cpp)
lanxu_unity_apart(server_routes server/routes/GoodsPictureRoutes.cpp)

#pragma once

// NimbrelApplicationLayoutStruct is the record of one application that travels between the
// pieces of the overlay: its snapshot, its icon, its display name and its bundle identifier.
// The record cache, the router's cells and the preview card all hold the same record object.
//
//     Ref<NimbrelApplicationLayoutStruct> record = make<NimbrelApplicationLayoutStruct>()->initWithSnapshot(
//         snapshot.get(), icon.get(), NS("Mail"), NS("com.apple.mobilemail"));
//     record->appBundleID(); // the identifier the router launches
//
// Records compare by identity only: two records made from equal fields are two records, so a
// holder that asks whether its record changed sees a fresh record of the same application as
// a change. The images are shared with whoever gave them; the strings are the record's own
// immutable copies, so changing a mutable string afterwards does not reach the record.
//
// A record describes itself by its bundle identifier ("<NimbrelApplicationLayoutStruct:
// com.example.mail>"), which is what a log line about it needs; its address would tell a
// reader of the log where SpringBoard's heap lies, and differ from run to run.
//
// Pitfall: nothing is validated; any field may be null, and readers must allow for that.

#include <foundation/NSString.h>
#include <uikit/UIImage.h>

#include <UI/ApplicationLayoutStruct/ApplicationLayoutStruct.h>

class NimbrelApplicationLayoutStruct : public NSObject, public ApplicationLayoutStruct {
public:
    static Class staticClass();

    NimbrelApplicationLayoutStruct() = default;
    ~NimbrelApplicationLayoutStruct() override;

    // Gives the record itself, or null when the base initializer gives nothing.
    Ref<NimbrelApplicationLayoutStruct> initWithSnapshot(UIImage* snapshot, UIImage* icon, NSString* appName, NSString* appBundleID);

    UIImage* snapshot() const override { return m_snapshot.get(); }
    void setSnapshot(Ref<UIImage>) override;
    UIImage* icon() const override { return m_icon.get(); }
    void setIcon(Ref<UIImage>) override;
    NSString* appName() const override { return m_appName.get(); }
    void setAppName(NSString*) override;
    NSString* appBundleID() const override { return m_appBundleID.get(); }
    void setAppBundleID(NSString*) override;

    Ref<NSString> description() const override;

private:
    Ref<UIImage> m_snapshot;
    Ref<UIImage> m_icon;
    Ref<NSString> m_appName;
    Ref<NSString> m_appBundleID;
};

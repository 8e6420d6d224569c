#pragma once

// NSNotification is what an observer of the notification center receives: the name that was
// posted, the object that posted it (or null), and user information, which this platform's
// posts never carry.

#include <foundation/NSDictionary.h>
#include <foundation/NSString.h>

class NSNotification : public NSObject {
public:
    static Class staticClass();

    NSNotification() = default;

    static Ref<NSNotification> notificationWithName(NSString* name, Object* object, NSDictionary* userInfo = nullptr);

    NSString* name() const { return m_name.get(); }
    Object* object() const { return m_object.get(); }
    NSDictionary* userInfo() const { return m_userInfo.get(); }

    Ref<NSString> description() const override;

private:
    Ref<NSString> m_name;
    Ref<Object> m_object;
    Ref<NSDictionary> m_userInfo;
};

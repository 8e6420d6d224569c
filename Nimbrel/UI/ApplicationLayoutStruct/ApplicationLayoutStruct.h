#pragma once

// What every application record offers: the four things the overlay shows of one
// application. The router's cells, the preview card and the host only ever read a record
// through these members, so any class that provides them can travel between them.

class NSString;
class UIImage;

class ApplicationLayoutStruct {
public:
    virtual ~ApplicationLayoutStruct() = default;

    virtual UIImage* snapshot() const = 0;
    virtual void setSnapshot(Ref<UIImage>) = 0;
    virtual UIImage* icon() const = 0;
    virtual void setIcon(Ref<UIImage>) = 0;
    virtual NSString* appName() const = 0;
    virtual void setAppName(NSString*) = 0;
    virtual NSString* appBundleID() const = 0;
    virtual void setAppBundleID(NSString*) = 0;
};

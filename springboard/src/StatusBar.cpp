#include "StatusBar.h"

#include "ScreenDrawing.h"

namespace springboard {

using namespace drawing;

Ref<CALayer> makeStatusBar(double width, double height, Ref<CGColor> color)
{
    Ref<CALayer> bar = CALayer::layer();
    bar->setFrame(CGRectMake(0, 0, width, height));
    double middle = height * 0.55;
    quartz::FontDescription font { .pointSize = 16, .weight = quartz::FontWeight::Semibold };
    Ref<CATextLayer> time = text("9:41", font, color, width * 0.17, 0, Alignment::Center);
    CGRect frame = time->frame();
    time->setFrame(CGRectMake(frame.origin.x, middle - frame.size.height / 2, frame.size.width, frame.size.height));
    bar->addSublayer(time);

    // Four signal bars of rising height, then the battery.
    double right = width - width * 0.08;
    double x = right - 68;
    for (int i = 0; i < 4; ++i) {
        double barHeight = 4 + 2.5 * i;
        bar->addSublayer(rectangle(CGRectMake(x + i * 5, middle + 5 - barHeight, 3, barHeight), color, 1));
    }
    Ref<CALayer> battery = rectangle(CGRectMake(right - 27, middle - 6, 25, 12), nullptr, 3.5);
    Ref<CAShapeLayer> outline
        = shape(CGRectMake(0, 0, 25, 12), CGPathCreateWithRoundedRect(CGRectMake(0.5, 0.5, 24, 11), 3.5, 3.5, nullptr), nullptr);
    outline->setStrokeColor(color);
    outline->setLineWidth(1);
    battery->addSublayer(outline);
    battery->addSublayer(rectangle(CGRectMake(2, 2, 17, 8), color, 2));
    bar->addSublayer(battery);
    bar->addSublayer(rectangle(CGRectMake(right - 1, middle - 2, 1.5, 4), color, 0.75));
    return bar;
}

Ref<CALayer> makeHomeIndicator(double width, double height, Ref<CGColor> color)
{
    return rectangle(CGRectMake(width / 2 - 67, height - 9, 134, 5), color, 2.5);
}

}

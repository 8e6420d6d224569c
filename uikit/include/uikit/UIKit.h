#pragma once

// Everything of the view toolkit in one include.

#include <uikit/NSLayoutAnchor.h>
#include <uikit/NSLayoutConstraint.h>
#include <uikit/UIAccessibility.h>
#include <uikit/UIApplication.h>
#include <uikit/UIBezierPath.h>
#include <uikit/UIBlurEffect.h>
#include <uikit/UIButton.h>
#include <uikit/UIColor.h>
#include <uikit/UIControl.h>
#include <uikit/UIFont.h>
#include <uikit/UIGeometry.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>
#include <uikit/UIImpactFeedbackGenerator.h>
#include <uikit/UILabel.h>
#include <uikit/UILayoutGuide.h>
#include <uikit/UIResponder.h>
#include <uikit/UIScreen.h>
#include <uikit/UIStackView.h>
#include <uikit/UIView.h>
#include <uikit/UIViewController.h>
#include <uikit/UIVisualEffect.h>
#include <uikit/UIVisualEffectView.h>
#include <uikit/UIWindow.h>

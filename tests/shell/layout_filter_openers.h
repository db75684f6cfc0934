// Openers of the layout table for the filter dialogs and the colour-range dialog: each form as its
// window builds it, shown, handed to the table's look.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <memory>

#include "aids/ui/color_range_dialog.h"
#include "brush/grad_mngr.h"
#include "filters/ui/filter_dialog_model.h"
#include "filters/ui/filter_form.h"
#include "palette/ui/preset_list_views.h"

// A filter's dialog built from its model (the gradient map over a set of the built-in gradients,
// listed as the palette lists them).
inline std::function<void(const std::function<void(QWidget*)>&)> OpenFilterDialogForm(EFilterCommand cmd)
{
    return [cmd](const std::function<void(QWidget*)>& look) {
        CGradMngr set(false);
        set.makeDefault();
        SFilterDialogEnv& env = FilterDialogEnv();
        const SFilterDialogEnv was = env;
        env.gradients = [&set] { return &set; };
        env.gradientList = [](QWidget* parent, CGradMngr* s) -> TkVListView* {
            auto* list = new TGradientListView(parent);
            list->Attach(s);
            return list;
        };
        {
            std::unique_ptr<CFilterDialogModel> model = CreateFilterDialogModel(cmd);
            ASSERT_NE(model, nullptr);
            TFormFilter form(*model);
            form.show();
            look(&form);
        }
        env = was;
    };
}

// The colour-range dialog before a document is given to it.
inline void OpenColorRangeForm(const std::function<void(QWidget*)>& look)
{
    TFormColorMask form;
    form.show();
    look(&form);
}

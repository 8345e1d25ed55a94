// The script class "guielem": the widget handle, its members, the element, graphic-element and
// list methods, and the guielem:: functions that find widgets, switch tooltips and play sounds.
#include "scriptif/classes/scriptvarguielem.h"

#include "gui/manager/guimanager.h"
#include "gui/widgets/buttonwidget.h"
#include "gui/widgets/guistate.h"
#include "gui/widgets/inputwidgets.h"
#include "gui/widgets/listwidgets.h"
#include "gui/widgets/panelwidget.h"
#include "gui/widgets/textwidgets.h"
#include "gui/widgets/widget.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scriptclasses.h"
#include "zqscript_lib/values/scripthandles.h"

#include <bit>
#include <cstring>
#include <string>

namespace zq {

namespace {

// Element properties of the long and string methods.
enum : int32_t {
    // Scripts pass these numbers as the first argument of the element methods, so changing one
    // changes what existing scripts address. A number that a reader or writer does not handle
    // falls to its default case and does nothing.
    GEP_TEXT = 0,
    GEP_INPUTTEXT = 3,
    GEP_SLIDERVALUE = 7,
    GEP_ITEMTEXT = 8,
    GEP_SELECTED = 9,
    GEP_CHECKED = 10,
    GEP_ITEMCOUNT = 11,
    GEP_VISIBLE = 12,
    GEP_DROPPEDDOWN = 13,
    GEP_ITEMSTATE = 15,
};

// Graphic-element properties.
enum : int32_t {
    // A separate numbering, passed as the second argument after the element name: 0 is a colour
    // here but the text among the element properties above.
    GFX_COLOR = 0,
    GFX_PARAMETER = 1,
    GFX_PAIR1 = 2,
    GFX_PAIR2 = 3,
    GFX_SCALE = 4,
    GFX_FLAG = 5,
    GFX_VISIBLE = 6,
};

// Null covers two cases, a receiver that is not a guielem and a guielem whose widget cannot be
// found. The methods fail the call for both.
Widget* receiverWidget(CScriptVar* receiver)
{
    auto* self = scriptReceiverAs<CScriptVarGuiElement>(receiver);
    return self ? self->widget() : nullptr;
}

// Lets a method read optional trailing arguments without looking at which pattern the call
// matched: an index past the last argument gives the fallback.
int32_t intArg(CScriptLine* call, int32_t index, int32_t fallback = 0)
{
    return index < call->getParamCount() ? call->getParam(index)->getValue() : fallback;
}

template <typename T>
T* as(Widget* widget, int32_t kind)
{
    // The type number is the only check behind the cast, so T and kind must always be named as a
    // matching pair. A null widget gives null, which lets callers test just the result.
    return widget && widget->getType() == kind ? static_cast<T*>(widget) : nullptr;
}

// --- element properties ---

// False leaves the result as it was.
bool readLong(Widget* widget, int32_t gep, int32_t sub, int32_t& out)
{
    // Each pointer is null unless the widget has that type, so the cases below can choose by
    // pointer instead of testing the type again.
    auto* list = as<ListBoxWidget>(widget, WIDGET_LISTBOX);
    auto* dropDown = as<DropDownListWidget>(widget, WIDGET_DROPDOWNLIST);
    switch (gep) {
    case GEP_SLIDERVALUE:
        if (auto* slider = as<SliderWidget>(widget, WIDGET_SLIDER)) {
            out = slider->value;
            return true;
        }
        return false;
    case GEP_SELECTED:
        // A widget that is neither kind of list answers 0 and counts as read, unlike the slider
        // and check box properties, which give no result for the wrong widget.
        out = list ? list->getSelected() : dropDown ? dropDown->getSelected() : 0;
        return true;
    case GEP_CHECKED:
        if (auto* box = as<CheckBoxWidget>(widget, WIDGET_CHECKBOX)) {
            out = box->checked ? 1 : 0;
            return true;
        }
        return false;
    case GEP_ITEMCOUNT:
        out = list ? list->getItemCount() : dropDown ? dropDown->getItemCount() : 0;
        return true;
    case GEP_VISIBLE:
        out = widget->isVisible() ? 1 : 0;
        return true;
    case GEP_ITEMSTATE:
        // The item number is tested against the count before the flag is read, so a number outside
        // the list reads 0.
        if (list)
            out = sub >= 0 && sub < list->getItemCount() && list->getItemFlag(sub) ? 1 : 0;
        else if (dropDown)
            out = sub >= 0 && sub < dropDown->getItemCount() && dropDown->getItemFlag(sub) ? 1 : 0;
        else
            out = 0;
        return true;
    // GEP_DROPPEDDOWN ends here too: it can be written but not read.
    default:
        return false;
    }
}

// Needs a non-null widget. A property that does not fit the widget is passed over silently, and
// the caller has no way to tell.
void writeLong(Widget* widget, int32_t gep, int32_t sub, int32_t value)
{
    auto* list = as<ListBoxWidget>(widget, WIDGET_LISTBOX);
    auto* dropDown = as<DropDownListWidget>(widget, WIDGET_DROPDOWNLIST);
    switch (gep) {
    case GEP_SLIDERVALUE:
        if (auto* slider = as<SliderWidget>(widget, WIDGET_SLIDER))
            slider->value = value;
        break;
    case GEP_SELECTED:
        if (list)
            list->selectItem(value);
        else if (dropDown)
            dropDown->setSelected(value);
        break;
    case GEP_CHECKED:
        if (auto* box = as<CheckBoxWidget>(widget, WIDGET_CHECKBOX))
            box->checked = value != 0;
        break;
    case GEP_VISIBLE:
        widget->setVisible(value != 0);
        break;
    case GEP_DROPPEDDOWN:
        if (dropDown)
            dropDown->setOpen(value != 0);
        break;
    case GEP_ITEMSTATE:
        // The flag stored is the inverse of the value.
        if (list && sub >= 0 && sub < list->getItemCount())
            list->setItemFlag(sub, value == 0);
        else if (dropDown && sub >= 0 && sub < dropDown->getItemCount())
            dropDown->setItemFlag(sub, value == 0);
        break;
    // GEP_ITEMCOUNT ends here: it can be read but changes only through adding, removing and
    // clearing items.
    default:
        break;
    }
}

// The text of a string property; null for none.
const char* readString(Widget* widget, int32_t gep, int32_t column, int32_t row)
{
    switch (gep) {
    case GEP_TEXT:
        // Each case fixes the widget's type, which makes the cast in it valid. For captions the
        // pointer returned leads into the widget's own string, so it has to be used before the
        // caption changes.
        switch (widget->getType()) {
        case WIDGET_BUTTON:
            return static_cast<ButtonWidget*>(widget)->caption.c_str();
        case WIDGET_LABEL:
            return static_cast<LabelWidget*>(widget)->caption.c_str();
        case WIDGET_RTF:
            return static_cast<RTFWidget*>(widget)->text().c_str();
        case WIDGET_CHECKBOX:
            return static_cast<CheckBoxWidget*>(widget)->caption.c_str();
        default:
            return nullptr;
        }
    case GEP_INPUTTEXT:
        if (auto* input = as<TextInputWidget>(widget, WIDGET_TEXTINPUT))
            return input->text().c_str();
        return nullptr;
    case GEP_ITEMTEXT:
        // Callers pass -1 when the script gave no sub-value, so this stands for "no item named".
        if (column < 0)
            return nullptr;
        // The first sub-value is a column in a list box but the item number in a drop-down list.
        // Sub-values 2 and 5 read row 5, column 2 of a list box, and item 2 of a drop-down list,
        // where the 5 is not used.
        if (auto* list = as<ListBoxWidget>(widget, WIDGET_LISTBOX))
            return list->getItemText(row, column);
        if (auto* dropDown = as<DropDownListWidget>(widget, WIDGET_DROPDOWNLIST))
            return dropDown->getItemText(column);
        return nullptr;
    default:
        return nullptr;
    }
}

// Mirrors readString property by property and needs a non-null text, since captions are assigned
// straight from it.
void writeString(Widget* widget, int32_t gep, const char* text, int32_t column, int32_t row)
{
    switch (gep) {
    case GEP_TEXT:
        switch (widget->getType()) {
        case WIDGET_BUTTON:
            static_cast<ButtonWidget*>(widget)->caption = text;
            break;
        case WIDGET_LABEL:
            static_cast<LabelWidget*>(widget)->caption = text;
            break;
        case WIDGET_RTF:
            static_cast<RTFWidget*>(widget)->setText(text);
            break;
        case WIDGET_CHECKBOX:
            static_cast<CheckBoxWidget*>(widget)->caption = text;
            break;
        default:
            break;
        }
        break;
    case GEP_INPUTTEXT:
        if (auto* input = as<TextInputWidget>(widget, WIDGET_TEXTINPUT))
            input->setText(text);
        break;
    case GEP_ITEMTEXT:
        // An item text written without a sub-value arrives with column -1 and changes nothing.
        if (column < 0)
            break;
        if (auto* list = as<ListBoxWidget>(widget, WIDGET_LISTBOX))
            list->setItemText(row, column, text);
        else if (auto* dropDown = as<DropDownListWidget>(widget, WIDGET_DROPDOWNLIST))
            dropDown->setItemText(column, text);
        break;
    default:
        break;
    }
}

// --- graphic elements ---

// The element's value of a property as a float (integer properties converted); false for a
// property the element's kind or the sub-value does not have.
bool gfxFloat(GuiGfxElement& element, int32_t gep, int32_t sub, float*& floatField, int32_t*& intField,
              uint32_t*& colorField, bool*& flagField)
{
    // The position, movement and stretch pairs are open to both image kinds, the repeat flag to
    // the huge image alone.
    const bool image = element.kind == GuiGfxElementDef::kImage || element.kind == GuiGfxElementDef::kHugeImage;
    const bool pair = sub == 0 || sub == 1;
    switch (gep) {
    case GFX_COLOR:
        // Checked before indexing, as the sub-value comes straight from the script; four colours
        // are reachable, 0 to 3.
        if (sub < 0 || sub > 3)
            return false;
        colorField = &element.color.colors[sub];
        return true;
    case GFX_PARAMETER: {
        if (element.kind != GuiGfxElementDef::kRect || sub < 0 || sub > 3)
            return false;
        // Sub-values 0 to 3 mean left, top, right, bottom, so 2 addresses the right edge.
        int32_t* words[4] = {&element.left, &element.top, &element.right, &element.bottom};
        intField = words[sub];
        return true;
    }
    case GFX_PAIR1:
        if (!image || !pair)
            return false;
        // Sub-value 0 is the x half of a pair and 1 the y half; the same holds for the two pairs
        // below.
        floatField = sub == 0 ? &element.x : &element.y;
        return true;
    case GFX_PAIR2:
        if (!image || !pair)
            return false;
        floatField = sub == 0 ? &element.moveX : &element.moveY;
        return true;
    case GFX_SCALE:
        if (!image || !pair)
            return false;
        floatField = sub == 0 ? &element.stretchX : &element.stretchY;
        return true;
    case GFX_FLAG:
        if (element.kind != GuiGfxElementDef::kHugeImage)
            return false;
        flagField = &element.repeat;
        return true;
    // Available for each kind of element; the sub-value is ignored.
    case GFX_VISIBLE:
        flagField = &element.enabled;
        return true;
    default:
        return false;
    }
}

// A reference to one property of a graphic element, whatever its type. A successful find sets
// exactly one of the four pointers, and the accessors use the first that is set, so use a fresh
// object for each lookup. Call the accessors only after find returned true: with all four null
// they would read through the null flag pointer. The pointers lead into the element and are valid
// only as long as it is.
struct GfxField {
    float* f = nullptr;
    int32_t* i = nullptr;
    uint32_t* color = nullptr;
    bool* flag = nullptr;

    bool find(GuiGfxElement& element, int32_t gep, int32_t sub) { return gfxFloat(element, gep, sub, f, i, color, flag); }
    float asFloat() const
    {
        // A colour goes through a signed integer, so 0xFFFFFFFF reads as -1.0. A float keeps 24
        // significant bits, so a colour that needs more is rounded.
        return f ? *f : i ? float(*i) : color ? float(int32_t(*color)) : (*flag ? 1.0f : 0.0f);
    }
    int32_t asInt() const
    {
        // Floats lose their fraction, so a stretch of 1.75 reads as 1. Colours keep all 32 bits,
        // which makes this the exact way to read them.
        return f ? int32_t(*f) : i ? *i : color ? int32_t(*color) : (*flag ? 1 : 0);
    }
    void setFloat(float v)
    {
        // The reverse of asFloat: -1.0 written to a colour becomes 0xFFFFFFFF, and for a flag
        // anything but 0.0 means true.
        if (f)
            *f = v;
        else if (i)
            *i = int32_t(v);
        else if (color)
            *color = uint32_t(int32_t(v));
        else
            *flag = v != 0.0f;
    }
    void setInt(int32_t v)
    {
        // A colour takes the bits of the integer unchanged, so a negative script value can carry a
        // colour with its top bit set.
        if (f)
            *f = float(v);
        else if (i)
            *i = v;
        else if (color)
            *color = uint32_t(v);
        else
            *flag = v != 0;
    }
};

// The named graphic element of the receiver's widget; null (the call fails) without one.
GuiGfxElement* gfxElement(CScriptVar* receiver, CScriptLine* call)
{
    // The first argument is the element's name in all four graphic-element methods. The widget has
    // to be found first, since names are looked up within it.
    Widget* widget = receiverWidget(receiver);
    return widget ? findGfxElementByName(widget, scriptParamText(call->getParam(0))) : nullptr;
}

// --- methods ---

bool cmdSetElementAsString(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    // The methods share this opening: state 0 ends the call as a success without touching a
    // widget, a negative state as a failure, and only a positive one goes on to the body.
    const int state = scriptCommandPrologue("(sGEP,strValue[,sSubValue,sSubValue2])",
                                            {"*,*", "*,*,value", "*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    Widget* widget = receiverWidget(receiver);
    if (!widget)
        return false;
    // Starts as empty text, so a value that yields no text clears the property instead of passing
    // null to writeString.
    const char* text = "";
    scriptTextOfValue(intArg(call, 1), &text);
    // A missing column becomes -1, which writeString treats as no item, while a missing row
    // becomes 0. The result is 1 even if the widget has no such property.
    writeString(widget, intArg(call, 0), text ? text : "", intArg(call, 2, -1), intArg(call, 3, 0));
    call->setResult(1);
    return true;
}

// The text of getElementAsString, valid until the next call; made after the handle table, which
// then outlives it.
CScriptResultText& elementText()
{
    scriptHandles();
    static CScriptResultText text;
    return text;
}

bool cmdGetElementAsString(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGEP[,sSubValue[,sSubValue]])", {"*", "*,value", "*,*,*"}, script,
                                            call, op);
    if (state <= 0)
        return state == 0;
    Widget* widget = receiverWidget(receiver);
    if (!widget)
        return false;
    const int32_t gep = intArg(call, 0);
    const int32_t column = intArg(call, 1, -1);
    if (gep == GEP_ITEMTEXT && column < 0)
        return true;  // no result
    const char* text = readString(widget, gep, column, intArg(call, 2, 0));
    // A property without text gives the "none" value, which a script can tell from a text that is
    // merely empty.
    call->setResult(text ? elementText().set(text) : elementText().setNone());
    return true;
}

bool cmdSetElementAsLong(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGEP[,sSubValue(eg. itemno)],sValue)", {"*,*", "*,*,*"}, script,
                                            call, op);
    if (state <= 0)
        return state == 0;
    Widget* widget = receiverWidget(receiver);
    if (!widget)
        return false;
    // The optional item number stands in the middle, so the value moves with the argument count:
    // (12, 1) writes 1 to property 12, while (15, 4, 1) writes 1 to property 15 of item 4.
    const bool withSub = call->getParamCount() == 3;
    writeLong(widget, intArg(call, 0), withSub ? intArg(call, 1) : 0, intArg(call, withSub ? 2 : 1));
    call->setResult(1);
    return true;
}

bool cmdGetElementAsLong(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGEP)", {"*", "*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    Widget* widget = receiverWidget(receiver);
    if (!widget)
        return false;
    int32_t value = 0;
    // If the widget lacks the property the call still succeeds but sets no result.
    if (readLong(widget, intArg(call, 0), intArg(call, 1), value))
        call->setResult(value);
    return true;
}

bool cmdSetGfxElementAsLong(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sString,sGEP,sValue, [sSubValue])", {"*,*,*", "*,*,*,*"}, script,
                                            call, op);
    if (state <= 0)
        return state == 0;
    GuiGfxElement* element = gfxElement(receiver, call);
    if (!element)
        return false;
    const int32_t gep = intArg(call, 1);
    // Without a fourth argument the sub-value is 0, meaning the first colour, the left edge or the
    // x half of a pair.
    const int32_t sub = intArg(call, 3);
    GfxField field;
    // A property the element lacks is skipped and the result is still 1; only a missing widget or
    // element fails the call.
    if (field.find(*element, gep, sub)) {
        if (gep == GFX_SCALE) {
            // The scale is taken as a float whatever the value's kind.
            const float scale = call->getParam(2)->getFloatValue();
            // Reading through field.f directly is valid because a successful find for GFX_SCALE
            // sets the float pointer. The log comes before the write so that it shows the old
            // value and the new one.
            dbgLog(sub == 0 ? "SX: %f -> %f" : "SY: %f -> %f", double(*field.f), double(scale));
            *field.f = scale;
        } else {
            field.setInt(intArg(call, 2));
        }
    }
    call->setResult(1);
    return true;
}

bool cmdGetGfxElementAsLong(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sString,sGEP[,sSubValue])", {"*,*", "*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    GuiGfxElement* element = gfxElement(receiver, call);
    if (!element)
        return false;
    GfxField field;
    // Integer reads truncate, so a stretch of 0.5 comes back as 0; getGfxElementAsFloat returns
    // the fraction.
    if (field.find(*element, intArg(call, 1), intArg(call, 2)))
        call->setResult(field.asInt());
    return true;
}

bool cmdSetGfxElementAsFloat(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sString,sGEP,fValue, [sSubValue])", {"*,*,*", "*,*,*,*"}, script,
                                            call, op);
    if (state <= 0)
        return state == 0;
    GuiGfxElement* element = gfxElement(receiver, call);
    if (!element)
        return false;
    GfxField field;
    const int32_t gep = intArg(call, 1);
    // Visibility is left to the integer methods: writing it here changes nothing, although the
    // result is 1.
    if (gep != GFX_VISIBLE && field.find(*element, gep, intArg(call, 3)))
        field.setFloat(call->getParam(2)->getFloatValue());
    call->setResult(1);
    return true;
}

bool cmdGetGfxElementAsFloat(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sString,sGEP[,sSubValue])", {"*,*", "*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    GuiGfxElement* element = gfxElement(receiver, call);
    if (!element)
        return false;
    GfxField field;
    const int32_t gep = intArg(call, 1);
    // Asking for the visibility, or for a property the element lacks, succeeds without setting a
    // result.
    if (gep != GFX_VISIBLE && field.find(*element, gep, intArg(call, 2)))
        call->setFloatResult(field.asFloat());
    return true;
}

bool cmdAddElement(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strName[,column[,failIfExists]])", {"string", "string,*", "string,*,*"},
                                            script, call, op);
    if (state <= 0)
        return state == 0;
    Widget* widget = receiverWidget(receiver);
    if (!widget || !g_guiManager)
        return false;
    const char* name = scriptParamText(call->getParam(0));
    // Column and failIfExists matter for a list box only; a drop-down list takes just the name.
    // Other widgets are left alone and the result is still 1.
    if (auto* list = as<ListBoxWidget>(widget, WIDGET_LISTBOX)) {
        const int32_t column = intArg(call, 1);
        // A negative column is taken as the first one, so -1 adds to column 0.
        list->addItem(name, column < 0 ? 0 : column, intArg(call, 2) != 0);
    } else if (auto* dropDown = as<DropDownListWidget>(widget, WIDGET_DROPDOWNLIST)) {
        dropDown->addItem(name);
    }
    call->setResult(1);
    return true;
}

bool cmdRemoveElement(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(index)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    Widget* widget = receiverWidget(receiver);
    const int32_t index = intArg(call, 0);
    // A negative index is refused here, before either list type sees it.
    if (!widget || !g_guiManager || index < 0)
        return false;
    if (auto* list = as<ListBoxWidget>(widget, WIDGET_LISTBOX))
        list->removeItem(index);
    else if (auto* dropDown = as<DropDownListWidget>(widget, WIDGET_DROPDOWNLIST))
        dropDown->removeItem(index);
    call->setResult(1);
    return true;
}

// No help text (the help asked for leaves the last one) and no arguments.
bool cmdClear(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    // Answered ahead of the prologue, because this command has no help text to give it.
    if (op == SCRIPT_OP_HELP)
        return true;
    const int state = scriptCommandPrologue(nullptr, {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    Widget* widget = receiverWidget(receiver);
    if (!widget || !g_guiManager)
        return false;
    // Clearing means empty text for an input field and no items for the two list types. Other
    // widgets are not changed.
    if (auto* input = as<TextInputWidget>(widget, WIDGET_TEXTINPUT))
        input->setText("");
    else if (auto* list = as<ListBoxWidget>(widget, WIDGET_LISTBOX))
        list->clear();
    else if (auto* dropDown = as<DropDownListWidget>(widget, WIDGET_DROPDOWNLIST))
        dropDown->clear();
    call->setResult(1);
    return true;
}

bool cmdGetChildrenCount(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sInteger)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    Widget* widget = receiverWidget(receiver);
    if (!widget)
        return false;
    // Only a panel is asked for children; any other widget counts as having 0.
    auto* panel = as<PanelWidget>(widget, WIDGET_PANEL);
    call->setResult(panel ? int32_t(panel->getChildCount()) : 0);
    return true;
}

bool cmdGetChildren(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sInteger)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    Widget* widget = receiverWidget(receiver);
    if (!widget)
        return false;
    auto* panel = as<PanelWidget>(widget, WIDGET_PANEL);
    const int32_t index = intArg(call, 0);
    // The sign is tested before the conversion to size_t, where -1 would turn into a huge index.
    // Without a child at that index the call succeeds and sets no result, so scripts should stay
    // below getChildrenCount.
    if (Widget* child = panel && index >= 0 ? panel->getChild(size_t(index)) : nullptr)
        call->setResult(child->id());
    return true;
}

// --- guielem:: functions ---

bool cmdGet(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(elementName)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (!g_guiManager)
        return false;
    Widget* widget = g_guiManager->getWidget(scriptParamText(call->getParam(0)));
    // The id is the value a guielem variable takes on assignment. 0 stands for no such widget, and
    // setValue accepts it as an empty guielem.
    call->setResult(widget ? widget->id() : 0);
    return true;
}

bool cmdEnableTooltips(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sBoolean)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (!g_guiManager)
        return false;
    g_guiManager->setTooltipsEnabled(intArg(call, 0) != 0);
    call->setResult(1);
    return true;
}

bool cmdPlaySfx(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(soundId)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The sound is played by a free function, but the command still fails as long as there is no
    // GUI manager.
    if (!g_guiManager)
        return false;
    GuiPlaySound(intArg(call, 0));
    call->setResult(1);
    return true;
}

// The full names are the lookup keys. Entries with a dot work on the receiver's widget, while
// those with "::" ignore the receiver. A new command can be found by scripts only once it is
// listed here.
constexpr ScriptFunctionEntry kMethods[] = {
    {"guielem.setElementAsString", cmdSetElementAsString},
    {"guielem.getElementAsString", cmdGetElementAsString},
    {"guielem.setElementAsLong", cmdSetElementAsLong},
    {"guielem.getElementAsLong", cmdGetElementAsLong},
    {"guielem.setGfxElementAsLong", cmdSetGfxElementAsLong},
    {"guielem.getGfxElementAsLong", cmdGetGfxElementAsLong},
    {"guielem.setGfxElementAsFloat", cmdSetGfxElementAsFloat},
    {"guielem.getGfxElementAsFloat", cmdGetGfxElementAsFloat},
    {"guielem.addElement", cmdAddElement},
    {"guielem.removeElement", cmdRemoveElement},
    {"guielem.clear", cmdClear},
    {"guielem.getChildrenCount", cmdGetChildrenCount},
    {"guielem.getChildren", cmdGetChildren},
    {"guielem::get", cmdGet},
    {"guielem::enableTooltips", cmdEnableTooltips},
    {"guielem::playSfx", cmdPlaySfx},
};

}  // namespace

// The variable keeps the widget's id and not a pointer, and looks it up on each use. An id that no
// longer leads to a widget thus gives null instead of a stale pointer, so callers should fetch the
// widget anew for each call and test it.
Widget* CScriptVarGuiElement::widget() const
{
    return m_widgetId != 0 ? g_guiState.widget(m_widgetId) : nullptr;
}

int32_t CScriptVarGuiElement::getValue()
{
    // Reads 0 once the widget cannot be found, even though the stored id stays, so a script can
    // test the variable to see whether its widget still exists.
    return widget() ? m_widgetId : 0;
}

bool CScriptVarGuiElement::setValue(int32_t value)
{
    // 0 is let through to empty the variable. Any other value must be the id of an existing
    // widget; otherwise a script error is raised and the old id is kept.
    if (value != 0 && !g_guiState.widget(value)) {
        scriptRaise("invalid guielem assignment. guielem g = 0x%08X.", uint32_t(value));
        return false;
    }
    m_widgetId = value;
    return true;
}

float CScriptVarGuiElement::getMemberFloatValue(int32_t member)
{
    // Size and position read 0 when there is no widget, the same as an unknown member index.
    const Widget* w = widget();
    if (!w)
        return 0.0f;
    switch (member) {
    case M_SIZEX:
        return w->screenWidth();
    case M_SIZEY:
        return w->screenHeight();
    case M_POSX:
        return w->screenX();
    case M_POSY:
        return w->screenY();
    default:
        return 0.0f;
    }
}

bool CScriptVarGuiElement::setMemberFloatValue(int32_t, float)
{
    // Size and position are read-only for scripts; the font is the one member that can be written,
    // through setMemberValue.
    return false;
}

int32_t CScriptVarGuiElement::getMemberValue(int32_t member)
{
    // Integer reads of size and position go through the float version and drop the fraction, so a
    // width of 99.5 reads as 99.
    if (member != M_FONT) {
        return int32_t(getMemberFloatValue(member));
    }
    const Widget* w = widget();
    // Without a widget or a font name the member reads as "none" rather than as empty text. The
    // text is held in m_fontName, a member of the variable, so it outlives this call.
    if (!w || w->fontDef().name.empty())
        return m_fontName.setNone();
    return m_fontName.set(w->fontDef().name);
}

bool CScriptVarGuiElement::setMemberValue(int32_t member, int32_t value)
{
    Widget* w = widget();
    const char* name = nullptr;
    // The value has to stand for a text, the name of a font. Other members, a missing widget and
    // values without text are refused.
    if (member != M_FONT || !w || !scriptTextOfValue(value, &name) || !name)
        return false;
    // If there is no manager or it knows no font of that name, the widget keeps its font and the
    // write still counts as done.
    if (const GuiFontDef* font = g_guiManager ? g_guiManager->findFontDef(name) : nullptr)
        w->setFont(*font);
    return true;
}

void CScriptVarGuiElement::membersInit(CScriptClassRow* row)
{
    // Both arrays are laid out by member index, so a name and its kind must stay at the same place
    // when members are added.
    static const char* const names[M_COUNT] = {"sizex", "sizey", "posx", "posy", "font"};
    static const uint8_t kinds[M_COUNT] = {1, 1, 1, 1, 0};
    row->ensureMembers().fill(M_COUNT, kinds, names);
}

ScriptCommandCallback CScriptVarGuiElement::scriptMethod(const char* name)
{
    // Takes the full name, class prefix and separator included, as it is spelled in kMethods.
    return findScriptFunction(kMethods, name);
}

}  // namespace zq

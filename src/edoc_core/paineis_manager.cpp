#include "edoc_core/paineis_manager.h"

#include <QComboBox>

void ComboModoQt::clear()
{
    m_combo.clear();
}

void ComboModoQt::addItem(const QString& texto)
{
    m_combo.addItem(texto);
}

int ComboModoQt::count() const
{
    return m_combo.count();
}

QString ComboModoQt::itemText(int indice) const
{
    return m_combo.itemText(indice);
}

void ComboModoQt::setItemText(int indice, const QString& texto)
{
    m_combo.setItemText(indice, texto);
}

int ComboModoQt::itemData(int indice) const
{
    return m_combo.itemData(indice, Qt::UserRole).toInt();
}

void ComboModoQt::setItemData(int indice, int valor)
{
    m_combo.setItemData(indice, valor, Qt::UserRole);
}

int ComboModoQt::currentIndex() const
{
    return m_combo.currentIndex();
}

void ComboModoQt::setCurrentIndex(int indice)
{
    m_combo.setCurrentIndex(indice);
}

int ComboModoQt::tag() const
{
    return m_combo.property("tag").toInt();
}

void ComboModoQt::setTag(int tag)
{
    m_combo.setProperty("tag", tag);
}

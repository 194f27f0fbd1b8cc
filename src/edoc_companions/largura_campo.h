#pragma once

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

// A typed field as wide as the characters it takes (three for a series, nine for a number), up to
// a line of sixty: the frame's margins around that many digits.
inline void larguraDoCampo(QLineEdit& campo, int caracteres)
{
    QStyleOptionFrame opcao;
    opcao.initFrom(&campo);
    const int texto = campo.fontMetrics().horizontalAdvance(QString(std::clamp(caracteres, 1, 60), QLatin1Char('0')));
    const QSize conteudo(texto + 2 * campo.textMargins().left() + 8, campo.fontMetrics().height());
    campo.setFixedWidth(campo.style()->sizeFromContents(QStyle::CT_LineEdit, &opcao, conteudo, &campo).width());
}

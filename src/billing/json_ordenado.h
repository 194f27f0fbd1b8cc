#pragma once

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// A JSON object whose keys keep the order they were put in (the bank-slip API's bodies are read in
// list order), written as compact JSON text. Characters go out as themselves: only the quote, the
// backslash and control characters are escaped, so a body turned into a single-byte code page
// carries every character it can hold.
namespace billing {

class ObjetoJson
{
public:
    // Puts a key at the end; a key already there keeps its place and takes the new value.
    void inserir(const QString& chave, const QJsonValue& valor);
    bool contem(const QString& chave) const;
    QJsonValue valor(const QString& chave) const; // Undefined when absent
    const QList<QPair<QString, QJsonValue>>& itens() const { return m_itens; }

    QString texto() const;

private:
    QList<QPair<QString, QJsonValue>> m_itens;
};

// A value as compact JSON text (objects of QJsonObject in its own key order).
QString textoJson(const QJsonValue& valor);
// "[" + the objects' texts joined by "," + "]".
QString textoJson(const QList<ObjetoJson>& objetos);

} // namespace billing

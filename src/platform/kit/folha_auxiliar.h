#pragma once

// Inside the kit: the page layout of the printed auxiliary documents (DAMDFE, DANFE, DACTE) and
// the formats they print values in.

#include "platform/kit/arquivos_kit.h"
#include "platform/report/document.h"

#include <QDomElement>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace kit::auxiliar {

using Campos = QList<QPair<QString, QString>>;

// The text of the element at `caminho` ("a/b/c") below `pai`; empty when there is none.
QString filho(const QDomElement& pai, const QString& caminho);
// A decimal of the XML ("1234.5") in Brazilian form ("1.234,50"), with `decimais` places.
QString valor(const QString& texto, int decimais = 2);
// An XML date-time ("2024-03-05T14:00:00-03:00") as "05/03/2024 14:00:00", in the zone it is
// written in; a date alone as "05/03/2024".
QString dataHora(const QString& texto);
// Digits of a CNPJ or CPF as "12.345.678/0001-90" or "284.615.390-60"; anything else as it is.
QString cnpjFormatado(const QString& texto);
QString chaveEmGrupos(const QString& chave);
// The CNPJ or CPF child of a party, formatted.
QString documentoDe(const QDomElement& parte);
QString enderecoDe(const QDomElement& endereco);
// "<protocol> - <date-time>" of the document's protocol, or of the authority's record of an
// authorised document; a text saying there is none otherwise.
QString protocoloAutorizacao(const QDomDocument& documento, const EstadoLocal& estado);

// One cell of a row: its label, its text and its share of the row's width.
struct Celula
{
    QString rotulo;
    QString texto;
    double peso = 1;
};

// Pages laid out top to bottom: a header, then boxed sections of labelled cells and tables. A
// cell or a table row grows to hold its whole text (never cut); what does not fit on a page goes
// on to the next.
class Folha
{
public:
    explicit Folha(report::Document& documento);

    static constexpr double kEsquerda = 10;
    static constexpr double kLargura = 190;
    static constexpr double kFundo = 287;
    double y = 10;

    report::Page& pagina() { return *m_pagina; }
    report::Document& documento() { return m_documento; }
    // Drawn at the top of every page after the first.
    std::function<void(Folha&)> aoNovaPagina;

    // Starts a new page when `altura` does not fit below y.
    void garantir(double altura);
    void secao(const QString& titulo);
    // Cells of equal width, `colunas` a row.
    void campos(const Campos& lista, int colunas);
    // One row of cells, each with its share of the width; the row is as high as its tallest text.
    // Returns the cells' rectangles.
    QList<QRectF> linha(const QList<Celula>& celulas);
    void celula(const QRectF& area, const QString& rotulo, const QString& texto, double tamanho = 8);
    // A table: a header row and the rows, each column with its share of the width; rows as high as
    // their texts. With `limite`, rows past it are summed up in one line.
    void tabela(const QStringList& titulos, const QList<double>& pesos, const QList<QStringList>& linhas,
                int limite = -1);
    void paragrafo(const QString& texto, double alturaMinima);
    // Emitter block (logo, name, document, address, and the QR code when given) beside the
    // document's title, the key's bar code and the key.
    void cabecalho(const QString& titulo, const QString& subtitulo, const QDomElement& emitente,
                   const QString& enderecoTag, const QString& logotipo, const QString& chave,
                   const QImage& codigoQr = {});
    // Large text across the first page, for the state and for documents without fiscal value.
    void marca(const QString& texto, double topo, const QColor& cor);

private:
    report::Document& m_documento;
    report::Page* m_pagina;
};

} // namespace kit::auxiliar

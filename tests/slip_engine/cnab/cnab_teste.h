#pragma once

// What the remittance and return tests share: slips filled as a caller fills them, lines laid out
// by hand at the positions of the layouts' tables, and files read and written without the engine.

#include "BolCobranca.h"
#include "BolRemessaRetorno.h"
#include "bol_rotinas.h"
#include "slip_error.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>

// Readable values in gtest messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace slip {
inline void PrintTo(const Currency& v, std::ostream* os)
{
    *os << v.units() / 10000.0;
}
} // namespace slip

namespace teste {

using namespace slip;
using namespace Qt::Literals::StringLiterals;

inline QDateTime dia(int ano, int mes, int d)
{
    return QDateTime(QDate(ano, mes, d), QTime(0, 0));
}

inline Currency reais(qint64 centavos)
{
    return Currency::fromCents(centavos);
}

// Message of the SlipError that `acao` raises, or a note that none was raised.
template <typename Acao> QString mensagemDe(Acao acao)
{
    try {
        acao();
    } catch (const SlipError& erro) {
        return erro.message();
    }
    return u"<nenhum erro>"_s;
}

// A line laid out by hand: blanks wherever no field is placed.
class Linha
{
public:
    explicit Linha(int tamanho) : m_texto(tamanho, u' ') {}

    // The value must be exactly as wide as the field: a fixture that shifts a field fails here.
    Linha& em(int de, int ate, const QString& valor)
    {
        EXPECT_EQ(valor.size(), ate - de + 1) << "campo " << de << "-" << ate << ": " << valor.toStdString();
        m_texto.replace(de - 1, ate - de + 1, valor.leftJustified(ate - de + 1, u' ', true));
        return *this;
    }
    Linha& em(int de, int ate, QStringView valor) { return em(de, ate, valor.toString()); }
    Linha& zeros(int de, int ate) { return em(de, ate, QString(ate - de + 1, u'0')); }

    operator QString() const { return m_texto; }

private:
    QString m_texto;
};

// One field of a layout table. BRANCOS and ZEROS stand for a run of the field's width.
struct Campo
{
    int de;
    int ate;
    QString texto;
};
inline const QString BRANCOS = u"\x01"_s;
inline const QString ZEROS = u"\x02"_s;

// Checks a record against its table, which must cover every position from 1 to the record's end.
inline void conferirRegistro(const QString& registro, int tamanho, std::initializer_list<Campo> tabela)
{
    ASSERT_EQ(registro.size(), tamanho);
    int proxima = 1;
    for (const Campo& c : tabela) {
        const int largura = c.ate - c.de + 1;
        EXPECT_EQ(c.de, proxima) << "a tabela não segue em ordem na posição " << proxima;
        const QString esperado = c.texto == BRANCOS ? QString(largura, u' ')
                                 : c.texto == ZEROS ? QString(largura, u'0')
                                                    : c.texto;
        EXPECT_EQ(esperado.size(), largura) << "largura errada na tabela, posições " << c.de << "-" << c.ate;
        EXPECT_EQ(registro.mid(c.de - 1, largura), esperado) << "posições " << c.de << "-" << c.ate;
        proxima = c.ate + 1;
    }
    EXPECT_EQ(proxima, tamanho + 1) << "a tabela não cobre o registro inteiro";
}

// Raw bytes in, lines out: every line must end with CR LF.
inline QStringList lerArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "arquivo ausente: " << caminho.toStdString();
        return {};
    }
    const QByteArray bytes = arquivo.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList linhas = QString::fromLatin1(bytes).split(u"\r\n"_s);
    linhas.removeLast();
    for (const QString& linha : linhas)
        EXPECT_FALSE(linha.contains(u'\r') || linha.contains(u'\n'));
    return linhas;
}

inline void gravarArquivo(const QString& caminho, const QStringList& linhas, const QByteArray& prefixo = {})
{
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(prefixo);
    for (const QString& linha : linhas)
        arquivo.write(linha.toLatin1() + "\r\n");
}

// A beneficiary of the given bank with every field its files use.
inline void preencherCedente(TBolTitulo& t, const QString& banco)
{
    TBolCedente& c = t.Cedente;
    c.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    c.NumeroCPFCGC = u"12345678000190"_s;
    c.Nome = u"Transportes Ação Ltda"_s;
    c.CodigoCedente = u"123456"_s;
    c.DigitoCodigoCedente = u"7"_s;
    c.ContaBancaria.Banco.setCodigo(banco);
    c.ContaBancaria.CodigoAgencia = u"1234"_s;
    c.ContaBancaria.DigitoAgencia = u"5"_s;
    c.ContaBancaria.NumeroConta = u"98761"_s;
    c.ContaBancaria.DigitoConta = u"4"_s;
}

// The slip of the position tables: every optional value set.
inline void preencherTitulo(TBolTitulo& t, const QString& banco)
{
    preencherCedente(t, banco);
    t.NossoNumero = u"12345678"_s;
    t.SeuNumero = u"NF-1234"_s;
    t.NumeroDocumento = u"DOC-77"_s;
    t.Carteira = u"12"_s;
    t.DataDocumento = dia(2025, 2, 1);
    t.DataVencimento = dia(2025, 3, 10);
    t.ValorDocumento = reais(123456);
    t.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
    t.AceiteDocumento = TAceiteDocumento::adSim;
    t.ValorMoraJuros = reais(45);
    t.DataMoraJuros = dia(2025, 3, 11);
    t.ValorDesconto = reais(1000);
    t.DataDesconto = dia(2025, 3, 5);
    t.ValorIOF = reais(12);
    t.ValorAbatimento = reais(550);
    t.DataProtesto = dia(2025, 3, 15);
    t.Instrucoes = {u"Não receber após 30 dias"_s, u"Multa de 2%"_s};
    TBolPessoa& s = t.Sacado;
    s.TipoInscricao = TTipoInscricao::tiPessoaFisica;
    s.NumeroCPFCGC = u"12345678901"_s;
    s.Nome = u"José da Conceição"_s;
    s.Endereco.Rua = u"Rua das Flores"_s;
    s.Endereco.Numero = u"100"_s;
    s.Endereco.Complemento = u"Sala 2"_s;
    s.Endereco.Bairro = u"Centro Histórico"_s;
    s.Endereco.setCEP(u"01310100"_s);
    s.Endereco.Cidade = u"São Paulo"_s;
    s.Endereco.setEstado(u"SP"_s);
}

// A CNAB 400 return as a bank writes it: the header, the details, every record numbered by its line
// at 395-400, and a trailer counting the details (type "1") at 18-25 and summing their amounts
// (153-165) at 26-39.
inline QStringList retorno400(const QString& cabecalho, const QStringList& detalhes)
{
    QStringList linhas{cabecalho};
    linhas << detalhes;
    qint64 titulos = 0;
    qint64 total = 0;
    for (const QString& d : detalhes) {
        if (d.startsWith(u'1')) {
            ++titulos;
            total += d.mid(152, 13).toLongLong();
        }
    }
    linhas << Linha(400)
                  .em(1, 7, QStringLiteral("9201") + cabecalho.mid(76, 3))
                  .em(18, 25, QString::number(titulos).rightJustified(8, u'0'))
                  .em(26, 39, QString::number(total).rightJustified(14, u'0'));
    for (qsizetype i = 0; i < linhas.size(); ++i)
        linhas[i].replace(394, 6, QString::number(i + 1).rightJustified(6, u'0'));
    return linhas;
}

// A CNAB 240 return of bank 104 as the bank writes it: the file and batch headers, the segments
// numbered in the batch (9-13), the batch trailer counting its records, its titles (T segments) and
// their total, and the file trailer counting the file's records.
inline QStringList retorno240(const QString& cabecalho, const QString& lote, const QStringList& segmentos)
{
    QStringList linhas{cabecalho, lote};
    qint64 titulos = 0;
    qint64 total = 0;
    for (qsizetype i = 0; i < segmentos.size(); ++i) {
        QString s = segmentos[i];
        s.replace(8, 5, QString::number(i + 1).rightJustified(5, u'0'));
        if (s.at(13) == u'T') {
            ++titulos;
            total += s.mid(81, 15).toLongLong();
        }
        linhas << s;
    }
    linhas << Linha(240)
                  .em(1, 8, u"10400015")
                  .em(18, 23, QString::number(segmentos.size() + 2).rightJustified(6, u'0'))
                  .em(24, 29, QString::number(titulos).rightJustified(6, u'0'))
                  .em(30, 46, QString::number(total).rightJustified(17, u'0'));
    linhas << Linha(240)
                  .em(1, 8, u"10499999")
                  .em(18, 23, u"000001")
                  .em(24, 29, QString::number(segmentos.size() + 4).rightJustified(6, u'0'));
    return linhas;
}

// Right-aligned, zero-filled, as the layouts write numbers.
inline QString z(const QString& v, int n)
{
    return PreencherCampo(v, n, false, u'0');
}

// The header of a CNAB 400 return of `banco`, with the file number at `de`-`ate`.
inline QString cabecalho400(const QString& banco, const QString& nome, int de, int ate, const QString& numero)
{
    return Linha(400)
        .em(1, 19, u"02RETORNO01COBRANCA")
        .em(47, 76, nome)
        .em(77, 79, banco)
        .em(95, 100, u"080325")
        .em(de, ate, numero);
}

// A detail of the layout of banks 341 and 653 with the fields the reader cannot do without.
inline Linha detalhe341(int sequencia, const QString& especie = u"01"_s)
{
    Linha l(400);
    l.em(1, 1, u"1")
        .em(2, 3, u"02")
        .em(63, 70, z(QString::number(sequencia), 8))
        .em(109, 110, u"06")
        .zeros(111, 116)
        .zeros(147, 152)
        .em(153, 165, z(QString::number(sequencia), 13))
        .em(174, 175, especie)
        .zeros(176, 188)
        .zeros(215, 292)
        .em(296, 301, u"150125");
    return l;
}

// A return of the layout of banks 341 and 653 with the given details.
inline QStringList retornoCom(const QStringList& detalhes, const QString& banco = u"341"_s)
{
    return retorno400(cabecalho400(banco, u"CEDENTE                       "_s, 109, 113, u"00001"_s),
                      detalhes);
}

// Writes the remittance of `titulos` through the collection and gives back its lines as stored.
class Remessa
{
public:
    Remessa() { EXPECT_TRUE(m_pasta.isValid()); }

    QStringList gerar(TBolCobranca& cobranca)
    {
        cobranca.NomeArquivo = m_pasta.filePath(u"remessa.rem"_s);
        EXPECT_TRUE(cobranca.GerarRemessa());
        return lerArquivo(cobranca.NomeArquivo);
    }

    QString caminho(const QString& nome) const { return m_pasta.filePath(nome); }

private:
    QTemporaryDir m_pasta;
};

} // namespace teste

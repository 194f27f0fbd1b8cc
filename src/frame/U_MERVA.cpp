/*
 * Offers free functions for database lookups, SQL editing, warnings, text handling and a
 * reversible text scrambler. A typical lookup builds a local query, binds its arguments, opens it
 * and reads the first row, often through firstValue and toText. The warning box is changeable
 * state kept between calls: DefineCaixaAdvertencia installs it and mostraAdvertencia uses it.
 * InsereClausulaIn adds rows under a key that LimpaClausulaIn clears.
 */
#include "frame/U_MERVA.h"

#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QDebug>
#include <QRandomGenerator>

namespace {

QString toText(const QVariant& value)
{
    return platform::FormatSettings::instance().toText(value);
}

// First column of the first row of an opened query; null when there is no row.
QVariant firstValue(db::Query& query)
{
    query.open();
    // No row and a null in the first column look the same to the caller.
    return query.isEmpty() ? QVariant() : query.fields(0).value();
}

// Switches the marked blocks of an SQL text on or off by swapping their tags. For marca X,
// switching off turns the block AND A = :P between the X(I) and X(F) comments into one comment
// with X(R) at both ends, holding AND A = ::P; switching on turns it back.
QString switchBlocks(QString text, const QString& marca, bool ativar)
{
    const QString activeOpen = QStringLiteral("/*") + marca + QStringLiteral("(I)*/");
    const QString activeClose = QStringLiteral("/*") + marca + QStringLiteral("(F)*/");
    const QString offOpen = QStringLiteral("/*") + marca + QStringLiteral("(R)");
    const QString offClose = marca + QStringLiteral("(R)*/");

    const QString& fromOpen = ativar ? offOpen : activeOpen;
    const QString& fromClose = ativar ? offClose : activeClose;
    const QString& toOpen = ativar ? activeOpen : offOpen;
    const QString& toClose = ativar ? activeClose : offClose;

    // Each pass rewrites one block with the other pair of tags, so the next search finds the
    // following block and the loop ends when none is left.
    for (;;) {
        const qsizetype start = text.indexOf(fromOpen);
        const qsizetype close = text.indexOf(fromClose);
        // A closing tag ahead of its opening tag is no block: leave the rest as it stands.
        if (start < 0 || close < start + fromOpen.size())
            return text;
        const qsizetype end = close + fromClose.size();
        QString inner = text.mid(start + fromOpen.size(), close - start - fromOpen.size());
        // A switched-off block is one comment: its bind markers are hidden as "::".
        if (ativar)
            inner.replace(QStringLiteral("::"), QStringLiteral(":"));
        else
            inner.replace(QStringLiteral(":"), QStringLiteral("::"));
        text = text.left(start) + toOpen + inner + toClose + text.mid(end);
    }
}

} // namespace

// Only valor is bound, as text; the table, field, key and condition become part of the SQL as
// given. With several matching rows the first one fetched counts.
QVariant BuscaValorCampo(const QString& tabela, const QString& campo, const QString& campo_chave,
                         const QString& condicao, const QVariant& valor)
{
    db::Query query;
    QStringList sql{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela +
                    QStringLiteral(" WHERE ") + campo_chave + QStringLiteral(" = :1")};
    // The parentheses keep an OR inside condicao from widening the key filter: key = :1 AND (A OR
    // B).
    if (!condicao.isEmpty())
        sql << QStringLiteral("AND (") + condicao + QLatin1Char(')');
    query.setSql(sql);
    query.paramByName(QStringLiteral("1")).setAsString(toText(valor));
    return firstValue(query);
}

QVariant BuscaConfiguracao(const QString& coluna)
{
    db::Query query;
    query.setSqlText(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM MERVA.CONFIG_MERVA"));
    return firstValue(query);
}

QVariant BuscaEmpresaAtual()
{
    db::Query query;
    query.setSqlText(QStringLiteral("select MERVA.PKG_MERVA.Get_Empresa EMPRESA from dual"));
    query.open();
    return QVariant(int(query.fieldByName(QStringLiteral("EMPRESA")).asInteger()));
}

QString BuscaRazaoSocialEmpresa(double codigo_empresa)
{
    // Zero and negative codes stand for all companies and need no query.
    if (codigo_empresa <= 0)
        return QStringLiteral("<Todas>");
    db::Query query;
    query.setSqlText(
        QStringLiteral("SELECT RAZAO_SOCIAL FROM MERVA_FIS.EMPRESA WHERE Codigo_Empresa = :codigo_empresa"));
    query.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(codigo_empresa);
    return toText(firstValue(query)).toUpper();
}

QString BuscaRamoAtividade(double codigo_empresa)
{
    db::Query query;
    query.setSqlText(QStringLiteral(
        "SELECT RAMO_ATIVIDADE FROM MERVA_FIS.EMPRESA WHERE Codigo_Empresa = :codigo_empresa"));
    query.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(codigo_empresa);
    return toText(firstValue(query));
}

QImage BuscaLogotipoEmpresa()
{
    // A missing or unreadable logo only means a report without one.
    try {
        db::Query query;
        query.setSqlText(QStringLiteral(
            "SELECT LOGOTIPO FROM MERVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = MERVA.PKG_MERVA.GET_EMPRESA"));
        query.open();
        if (query.isEmpty() || query.fields(0).isNull())
            return {};
        QImage logo;
        // Bytes that are no readable image leave logo null, the same result as no logo.
        logo.loadFromData(query.fields(0).asBytes());
        return logo;
    } catch (...) {
        return {};
    }
}

QString BuscaUsuarioBanco()
{
    db::Query query;
    query.setSqlText(QStringLiteral("select user from dual"));
    return toText(firstValue(query));
}

QString BuscaNomeInstalacao()
{
    db::Query query;
    // MIN gives one row even when the table is empty, with a null in it.
    query.setSqlText(QStringLiteral("SELECT MIN(NAME) NOME FROM MERVA.PARAMETERS"));
    return toText(firstValue(query)).toUpper();
}

QDateTime BuscaDataHoraServidor()
{
    db::Query query;
    query.setSqlText(QStringLiteral("SELECT SYSDATE FROM DUAL"));
    query.open();
    return query.fields(0).asDateTime();
}

int VerificaEntidadeAtiva(double id_entidade)
{
    db::Query query;
    query.setSqlText(QStringLiteral("SELECT ATIVA FROM MERVA_VEN.ENTIDADE WHERE ID_ENTIDADE = :id_entidade"));
    query.paramByName(QStringLiteral("id_entidade")).setAsFloat(id_entidade);
    query.open();
    // An unknown entity gives 0, as does one whose ATIVA is 0.
    return query.isEmpty() ? 0 : int(query.fields(0).asInteger());
}

// Looks for an API with a URL whose name contains nomeApi and which has a resource named
// NomeRecurso, both regardless of case: bol finds API Boleto, but a resource has to match in full.
bool VerificaRecursoIntegracao(const QString& nomeApi, const QString& NomeRecurso)
{
    db::Query query;
    query.setSql({
        QStringLiteral("SELECT COUNT(*) QTD FROM MERVA_MAT.INTEGRACAO_API A"),
        QStringLiteral(" WHERE INSTR(UPPER(A.NOME), UPPER(:nomeApi)) > 0"),
        QStringLiteral("   AND A.URL IS NOT NULL"),
        QStringLiteral("   AND EXISTS (SELECT 1 FROM MERVA_MAT.INTEGRACAO_RECURSO R"),
        QStringLiteral("                WHERE R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API"),
        QStringLiteral("                  AND UPPER(R.NOME_RECURSO) = UPPER(:NomeRecurso))"),
    });
    query.paramByName(QStringLiteral("nomeApi")).setAsString(nomeApi);
    query.paramByName(QStringLiteral("NomeRecurso")).setAsString(NomeRecurso);
    query.open();
    // COUNT returns one row even with no match, so the row can be read without a test.
    return query.fields(0).asInteger() > 0;
}

bool ValidaCNPJ(const QString& cnpj)
{
    db::Query query;
    query.setSqlText(QStringLiteral("select /*PRG#4370*/ merva_mat.cnpj(:cnpj) \"valido\" from dual"));
    query.paramByName(QStringLiteral("cnpj")).setAsString(cnpj);
    query.open();
    // Only an answer of N refuses here; the alias is quoted in the SQL to keep its lower case.
    if (query.fieldByName(QStringLiteral("valido")).asString() == QLatin1String("N"))
        return false;
    // The database accepts this placeholder number, but it is no company's.
    return cnpj != QLatin1String("99.999.999/9999-99");
}

namespace {

// The text a routine of the error package gives for a message; the message when it gives none.
QString textoDoPacoteErro(const QString& rotina, const QString& mensagem)
{
    db::Query query;
    query.setSqlText(QStringLiteral("select merva.pkg_erro.%1(:mensagem) mensagem from dual").arg(rotina));
    query.paramByName(QStringLiteral("mensagem")).setAsString(mensagem);
    const QString traduzida = toText(firstValue(query));
    return traduzida.trimmed().isEmpty() ? mensagem : traduzida;
}

} // namespace

QString TraduzMensagem(const QString& mensagem)
{
    return textoDoPacoteErro(QStringLiteral("MENSAGEM_PKG"), mensagem);
}

QString TraduzErro(const QString& mensagem)
{
    return textoDoPacoteErro(QStringLiteral("mensagem_erro"), mensagem);
}

// NEXTVAL uses the number up: each successful call gives a new one, and a rollback does not return
// it.
qint64 GeraSequencial(const QString& sequencia)
{
    const QString name = sequencia.trimmed();
    try {
        db::Query query;
        query.setSqlText(QStringLiteral("SELECT ") + name + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        query.open();
        return query.fieldByName(QStringLiteral("SEQUENCIAL")).asInteger();
    } catch (const std::exception& e) {
        // Only a sequence that is not there does not exist: a full disk, a lock held too long or
        // a lost sequence file keeps its own cause.
        const QString causa = platform::messageOf(e);
        // ORA-02289 is Oracle's error for a missing sequence; other errors are thrown on
        // unchanged.
        if (causa.contains(QLatin1String("ORA-02289")))
            throw platform::Error(QStringLiteral("Sequence ") + name + QStringLiteral(" não existe!"));
        throw;
    }
}

// Run this before reusing a key, because InsereClausulaIn only adds rows to those already under
// it.
void LimpaClausulaIn(int chave)
{
    db::Query query;
    query.setSqlText(QStringLiteral("DELETE MERVA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    query.paramByName(QStringLiteral("Chave")).setAsInteger(chave);
    query.execSql();
}

void InsereClausulaIn(int chave, const QVariant& valor)
{
    // The text closes the column list itself: an int gives INSERT INTO MERVA.CLAUSULA_IN ( CHAVE ,
    // NUMERO ) VALUES ( :CHAVE , :DADOS ).
    QString coluna;
    switch (valor.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UChar:
        coluna = QStringLiteral("NUMERO ) ");
        break;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        coluna = QStringLiteral("DATA )");
        break;
    case QMetaType::QString:
        coluna = QStringLiteral("CARACTER ) ");
        break;
    // Types not listed are refused, qint64 and bool among them, so convert such a value first.
    default:
        throw platform::Error(QStringLiteral("Tipo de dado inválido!"));
    }
    db::Query query;
    query.setSql({QStringLiteral("INSERT INTO MERVA.CLAUSULA_IN ( CHAVE , "), coluna,
                  QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    query.paramByName(QStringLiteral("CHAVE")).setAsInteger(chave);
    // Sent as text for all three columns, so the database converts it to NUMERO or DATA by the
    // session's formats.
    query.paramByName(QStringLiteral("DADOS")).setAsString(toText(valor));
    query.execSql();
}

void Ativa_Desativa_BlocoSQL(db::Query& query, const QStringList& marcas, bool ativar)
{
    QString text = query.sqlText();
    for (const QString& marca : marcas)
        text = switchBlocks(text, marca, ativar);
    query.setSqlText(text);
}

bool VerificaRegistroAlterado(const db::DataSet* query)
{
    if (!query || !query->active())
        return false;
    const db::DataSetState state = query->state();
    // A row being inserted may be the first, so an empty data set rules out a change only in the
    // other states.
    if (state != db::DataSetState::Insert && query->isEmpty())
        return false;
    for (int i = 0; i < query->fieldCount(); ++i) {
        const db::Field& field = query->fields(i);
        // Blobs go by their modified flag instead of a comparison of contents, and in any state.
        if (field.isBlob()) {
            if (field.modified())
                return true;
        } else if (state == db::DataSetState::Edit) {
            // Compared as text, so retyping 10 over 10 is no change.
            if (toText(field.newValue()) != toText(field.oldValue()))
                return true;
        } else if (state == db::DataSetState::Insert) {
            if (!field.isNull())
                return true;
        }
    }
    return false;
}

void FechaConsultas(QObject& form)
{
    // The search goes through children at every depth; a query without an owner under form is not
    // found.
    const auto queries = form.findChildren<db::Query*>();
    for (db::Query* query : queries) {
        if (query->active())
            query->close();
    }
}

namespace {

CaixaAdvertencia& caixaAdvertencia()
{
    static CaixaAdvertencia caixa;
    return caixa;
}

void mostraAdvertencia(const QString& titulo, const QString& texto)
{
    if (const CaixaAdvertencia& caixa = caixaAdvertencia())
        caixa(titulo, texto);
    else
        qWarning().noquote() << titulo << texto;
}

} // namespace

void DefineCaixaAdvertencia(CaixaAdvertencia caixa)
{
    // Replaces the box set before; with an empty one, warnings go to the log.
    caixaAdvertencia() = std::move(caixa);
}

// The two numbers decide the result; conta is only shown in the warning, and avisar only decides
// whether it is shown.
bool VerificaHomologacaoBoleto(const QString& conta, bool avisar, double sequencial_conta_corrente,
                               double id_especie_cobranca)
{
    db::Query query;
    query.setSqlText(QStringLiteral("SELECT 1 FROM MERVA_FIN.HOMOLOGACAO_BOLETO "
                                    "WHERE ID_ESPECIE_COBRANCA = :id_especie_cobranca "
                                    "AND SEQUENCIAL_CONTA_CORRENTE = :sequencial_conta_corrente"));
    query.paramByName(QStringLiteral("id_especie_cobranca")).setAsFloat(id_especie_cobranca);
    query.paramByName(QStringLiteral("sequencial_conta_corrente")).setAsFloat(sequencial_conta_corrente);
    query.open();
    if (!query.isEmpty())
        return true;
    if (avisar) {
        const QString especie =
            platform::FormatSettings::instance().formatFloat(QStringLiteral("00000"), id_especie_cobranca);
        mostraAdvertencia(QStringLiteral(".:: Advertência ::."),
                          QStringLiteral("ATENÇÃO: Não está homologada a impressão de boleto para a conta ") +
                              conta + QStringLiteral(", espécie de cobrança ") + especie + QStringLiteral(" ") +
                              QStringLiteral(" e não será possível a emissão do boleto, por favor, contacte o "
                                             "administrador do sistema!"));
    }
    return false;
}

namespace {

// Trims every character up to the blank, as the line routines have always done.
QString trimControl(const QString& text)
{
    // Unlike QString::trimmed, this drops every control character below the blank and keeps a
    // non-breaking space.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) <= QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) <= QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

// 10 gives 0A. The value has to lie within 0 to 255 to fit two digits.
QString twoHexDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

int hexPair(const QString& text, qsizetype position)
{
    const QString pair = text.mid(position, 2);
    if (pair.size() != 2)
        throw platform::Error(QStringLiteral("'%1' não é um valor hexadecimal válido").arg(pair));
    int value = 0;
    for (const QChar c : pair) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (digit < 0)
            throw platform::Error(QStringLiteral("'%1' não é um valor hexadecimal válido").arg(pair));
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo)
{
    // QString::replace with an empty search text would insert novo between all characters.
    if (antigo.isEmpty())
        return texto;
    QString out = texto;
    out.replace(antigo, novo);
    return out;
}

QString RemoveQuebrasLinha(const QString& texto)
{
    QString text = texto;
    // The pair goes first, or it would count as two breaks. A blank line still adds a blank of its
    // own: a, a blank line and b give a and b with two blanks between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString joined;
    for (const QString& line : text.split(QLatin1Char('\n')))
        joined += trimControl(line) + QLatin1Char(' ');
    return trimControl(joined);
}

QStringList SeparaTexto(const QString& texto, const QString& separador)
{
    QString text = texto;
    text.remove(QStringLiteral("\r\n"));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    if (text.isEmpty())
        return {};
    // Each character of separador splits on its own: a;b,c with ;, gives a, b and c. Neighbouring
    // separators leave an empty piece between them, and a final one leaves an empty piece at the
    // end.
    QStringList pieces{QString()};
    for (const QChar c : std::as_const(text)) {
        if (separador.contains(c))
            pieces.append(QString());
        else
            pieces.last() += c;
    }
    return pieces;
}

QString AjustaNomeArquivo(const QString& texto)
{
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    QString out = texto;
    // One character for one, so the length stays: a/b:c gives a-b-c.
    for (QChar& c : out) {
        if (forbidden.contains(c))
            c = QLatin1Char('-');
    }
    return out;
}

QString RetornaNomeMes(int mes)
{
    static const QStringList nomes{
        QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),
        QStringLiteral("Abril"),   QStringLiteral("Maio"),      QStringLiteral("Junho"),
        QStringLiteral("Julho"),   QStringLiteral("Agosto"),    QStringLiteral("Setembro"),
        QStringLiteral("Outubro"), QStringLiteral("Novembro"),  QStringLiteral("Dezembro")};
    return mes >= 1 && mes <= 12 ? nomes.at(mes - 1) : QString();
}

// Both results are evaluated before the call, unlike with the ?: operator. A null or invalid
// condition picks falso.
QVariant IIf(const QVariant& condicao, const QVariant& verdadeiro, const QVariant& falso)
{
    bool verdade = false;
    if (condicao.isValid() && !condicao.isNull()) {
        switch (condicao.typeId()) {
        case QMetaType::Bool:
            verdade = condicao.toBool();
            break;
        case QMetaType::QString: {
            const QString text = condicao.toString().trimmed();
            double number = 0;
            // TRUE and 2 pick verdadeiro; 0 and abc pick falso.
            verdade = text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                      (platform::FormatSettings::instance().parseFloat(text, number) && number != 0);
            break;
        }
        default: {
            bool ok = false;
            const double number = condicao.toDouble(&ok);
            verdade = ok && number != 0;
            break;
        }
        }
    }
    return verdade ? verdadeiro : falso;
}

// Scrambles with modo E and restores with D; another mode gives an empty text. The same chave is
// needed both ways, and the scrambled text is hexadecimal, two digits per character after a
// leading pair.
QString CriptografaTexto(const QString& modo, const QString& texto, const QString& chave)
{
    const bool scramble = modo == QLatin1String("E");
    if (!scramble && modo != QLatin1String("D"))
        return {};

    // Codes beyond one byte would not come back: refuse them instead of storing a text that can
    // never be restored.
    const QString key = chave + frame::scramblerKey();
    for (const QChar c : key) {
        if (c.unicode() > 0xFF)
            throw platform::Error(QStringLiteral("A chave de criptografia contém caracteres inválidos."));
    }
    qsizetype keyPosition = 0;
    // Goes round the key: three characters give positions 0, 1, 2, 0. It needs a key of at least
    // one character.
    const auto nextKey = [&] {
        const int code = key.at(keyPosition).unicode();
        keyPosition = (keyPosition + 1) % key.size();
        return code;
    };

    if (scramble) {
        for (const QChar c : texto) {
            // Code 0 is refused because restoring turns it into 255.
            if (c.unicode() < 1 || c.unicode() > 0xFF)
                throw platform::Error(
                    QStringLiteral("O texto contém caracteres que não podem ser criptografados."));
        }
        // The random start lets the same text come out differently from call to call; it is
        // written first so that restoring can begin from it.
        int previous = int(QRandomGenerator::global()->bounded(256));
        QString out = twoHexDigits(previous);
        for (const QChar c : texto) {
            // With previous 10, the letter A (65) and the key letter B (66): (10 + 65) % 255 = 75,
            // and 75 ^ 66 = 9, written 09. That 9 is the next previous.
            const int value = ((previous + c.unicode()) % 255) ^ nextKey();
            out += twoHexDigits(value);
            previous = value;
        }
        return out;
    }

    // The last lone digit makes hexPair throw, so an odd text fails before anything is restored.
    if (texto.size() % 2 != 0)
        hexPair(texto, texto.size() - 1);
    int previous = hexPair(texto, 0);
    QString out;
    for (qsizetype i = 2; i < texto.size(); i += 2) {
        const int value = hexPair(texto, i);
        const int d = value ^ nextKey();
        // Undoes the remainder: 9 ^ 66 = 75 and 75 - 10 = 65. Had the sum wrapped, 200 + 100
        // giving 45, then 45 - 200 + 255 = 100.
        int code = d > previous ? d - previous : d - previous + 255;
        // After a value of 255 the character 255 wraps to 0, which no scrambled text holds.
        if (code == 0)
            code = 255;
        out += QChar(char16_t(code));
        previous = value;
    }
    return out;
}
